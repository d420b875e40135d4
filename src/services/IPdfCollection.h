#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/Status.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// How attached PDFs are named after their reference.
struct RenameOptions {
    // The numbers are those of the preference for automatic renaming.
    enum class Scheme {
        AsPreferred = -1,
        KeepName = 0,
        AuthorTitle = 1,
        AuthorYear = 2,
        AuthorYearTitle = 3,
        Title = 4,
        Custom = 5,
    };

    Scheme scheme = Scheme::AsPreferred;
    std::vector<Field> fields; // For Custom.
};

// The operations that take these add to them.
struct LinkCounts {
    int records = 0; // In which anything changed.
    int changed = 0;
    int empty = 0; // Not renamed, since the naming fields have no text.
    int failed = 0;
};

// The files attached to a library's records. A link is one line of the File Attachments field: an
// address, or "attached-doc://..." for a file in the data folder, which it can't lead out of.
//
// The changing operations work on the field's text and save no record. They only ever add files, so an edit
// can still be abandoned: UpdateFiles gives up what is no longer wanted. Until then the library notes the
// files that the edit made or is to give up, so that a program stopped before it settled leaves none of them
// unused.
class IPdfCollection : public Orvane::IBase {
public:
    struct LinkInfo {
        std::string link;
        std::string path; // It need not exist; empty for a web address.
        bool relative = false;
    };

    // A file or folder; or, with no path, bytes that are to have a name.
    struct Source {
        std::string path;
        std::string name;
        std::string_view bytes;
    };

    // The field while it is edited, and the links that the edit has made so far, in the same form.
    struct Edit {
        std::string fieldText;
        std::string addedLinks;
    };

    // The reference's plain texts, for naming files. ReferenceType is the type's number.
    using FieldTexts = std::function<std::string(Field)>;

    virtual std::vector<LinkInfo> GetLinks(std::string_view fieldText) const = 0;
    // How many links one record may hold.
    virtual int GetLinkLimit() const = 0;
    // In bytes of UTF-8.
    virtual int GetMaxNameLength() const = 0;

    // Appends a link. With `relative`, and for bytes, the file is copied into the data folder. It touches
    // nothing else, so it may run on a thread of its own, during a transaction too, while the library stays
    // open.
    virtual Status AddLink(const Source& source, bool relative, const RenameOptions& options,
                           const FieldTexts& record, Edit& edit) = 0;
    virtual Status DeleteLink(int index, Edit& edit) = 0;
    // Copies the linked files that lie outside into the data folder.
    virtual Status MakeRelative(const FieldTexts& record, Edit& edit, LinkCounts& counts) = 0;
    // A file in the data folder. The name is made fit for a file.
    virtual Status RenameLink(int index, std::string_view name, Edit& edit) = 0;
    // The PDFs in the data folder among the links at these indexes, or among all when there are none.
    virtual Status RenameLinks(std::span<const int> indexes, const RenameOptions& options,
                               const FieldTexts& record, Edit& edit, LinkCounts& counts) = 0;
    // Removes the files of the links that are in the old text and not in the new, unless a record uses them,
    // once the edit is stored or given up: it settles what the operations of this collection made so far.
    virtual Status UpdateFiles(std::string_view oldText, std::string_view newText) = 0;
    // The file of one of the record's links has been written anew (notes saved into a PDF, say): sync sends
    // it again and its text is read again. A link that the record doesn't hold changes nothing.
    virtual Status FileChanged(int record, std::string_view link) = 0;
};

} // namespace Quillmark
