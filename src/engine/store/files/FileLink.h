#pragma once

#include "foundation/files/CPath.h"
#include "services/FieldID.h"

#include <optional>
#include <vector>

namespace Engine {

inline constexpr Field kLinkFields[] = {Field::FileAttachments, Field::Figure};

// One line of the File Attachments field, or the Figure field's key.
//
// A file that the library keeps has a stored name, its path within the data folder: "PDF/1234/paper.pdf" for
// the link "attached-doc://1234/paper.pdf", and "Figures/5678/plot.png" for the key of the same text.
struct FileLink {
    Field field;
    std::string text;

    static std::vector<FileLink> AllIn(Field field, std::string_view fieldText);
    static std::string FieldText(std::span<const FileLink> links);
    // The part of the data folder that holds a field's files.
    static std::string_view AreaOf(Field field);
    static FileLink ToStored(Field field, std::string_view storedName);
    static FileLink ToOutsideFile(const CPath& file);

    // Empty for a link that leads elsewhere, or that tries to leave the data folder.
    std::string storedName() const;
    // Empty unless it is the address or path of a file outside the data folder.
    CPath outsideFile() const;
    // What stays the same when a stored file is renamed.
    std::string identity() const;
    // An address of the web, or of anything else that is neither a file here nor one of the library's.
    bool isElsewhere() const;
    // Those of a File Attachments text, one a line: what of the field travels as text, where the library's
    // files travel as files.
    static std::string ElsewhereIn(std::string_view fieldText);

    bool operator==(const FileLink&) const = default;
};

} // namespace Engine
