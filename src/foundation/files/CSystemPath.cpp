/*
 * Turns each kind of well-known place into a path by asking the platform layer, once, when a
 * CSystemPath is constructed. The object is then a plain CPath holding the answer.
 * ApplicationSupportFolder builds on this to give the program's own folder, which it creates on
 * the way.
 */
#include "foundation/files/CSystemPath.h"

#include "foundation/files/CDir.h"
#include "platform/Folders.h"

namespace Orvane::CP {
namespace {

CPath locate(CSystemPath::pathType type)
{
    using namespace Platform;
    switch (type) {
    case CSystemPath::app_folder: return Folders::resources();
    case CSystemPath::app_bundle: return Folders::runningProgram();
    case CSystemPath::user_preferences: return Folders::configuration();
    case CSystemPath::user_app_support:
    case CSystemPath::user_shared_data: return Folders::applicationData();
    case CSystemPath::user_documents:
    case CSystemPath::content_root: return Folders::documents();
    case CSystemPath::user_temp: return Folders::temporary();
    case CSystemPath::local_applications: return Folders::programs();
    // The folder that holds the shipped content's folder: for resources at /opt/app/share it is
    // /opt/app.
    case CSystemPath::local_app_support: return CPath(Folders::resources()).get_item(CPath::item_parent);
    case CSystemPath::user_desktop: return Folders::desktop();
    }
    // Reached only by a value that is no enumerator, as each of those has its case.
    return {};
}

} // namespace

CSystemPath::CSystemPath(pathType type) : CPath(locate(type)) {}

CPath ApplicationSupportFolder()
{
    const CPath folder = CSystemPath(CSystemPath::user_app_support) / "Quillmark";
    CDir::create(folder);
    return folder;
}

} // namespace Orvane::CP
