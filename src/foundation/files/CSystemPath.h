#pragma once

#include "foundation/files/CPath.h"

namespace Orvane::CP {

// A well-known place. The user's folders are created when missing. Empty when there is no such place.
class CSystemPath : public CPath {
public:
    enum pathType {
        app_folder, // Where the shipped content lies: Styles, Filters and so on.
        app_bundle, // The running program.
        user_preferences,
        user_app_support,
        user_documents,
        user_temp, // Only the user can enter it. All our programs share it.
        local_applications,
        local_app_support,
        content_root,
        user_shared_data,
        user_desktop
    };

    explicit CSystemPath(pathType type);
};

// "Quillmark" in the user's application-support folder, created when missing.
CPath ApplicationSupportFolder();

} // namespace Orvane::CP

using Orvane::CP::ApplicationSupportFolder;
using Orvane::CP::CSystemPath;
