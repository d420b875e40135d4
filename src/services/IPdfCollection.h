#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace Quillmark {

// The files attached to a library's records. A link is one line of the File Attachments field: an
// address, or "attached-doc://..." for a file in the data folder, which it can't lead out of.
class IPdfCollection : public Orvane::IBase {
public:
    // With `relative`, copies the file into the data folder.
    virtual Status AddLink(std::string_view path, bool relative, std::string& link) = 0;
    // Removes a copied file, unless something still uses it.
    virtual Status DeleteLink(std::string_view link) = 0;
    // The file behind a link; it need not exist.
    virtual Status GetLinkPath(std::string_view link, std::string& path) const = 0;
    // How many links one record may hold.
    virtual int GetLinkLimit() const = 0;
};

} // namespace Quillmark
