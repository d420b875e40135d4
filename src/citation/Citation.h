#pragma once

#include "foundation/text/CStyledString.h"

#include <string>
#include <vector>

namespace WT {

// One citation of a citation group, with the record that it cites.
struct Citation {
    std::wstring Author;
    std::wstring Year;
    std::wstring RecNum; // Decimal. Empty, or "0" once it has crossed between programs, for none.
    std::wstring IDText; // Identifies the record when there is no number.
    std::wstring Note;   // When set, the citation is this text and cites nothing.
    bool ExcludeAuth = false;
    bool ExcludeYear = false;
    bool AuthorYear = false; // "Smith (2000)"
    bool Hidden = false;     // Listed in the bibliography, but not shown in the text.
    bool SharedGroups = false;
    std::wstring Prefix;
    std::wstring Suffix;
    std::wstring Pages;
    CStyledString DisplayText;
    std::wstring RecordXML; // One <record> element, or <MDL> in older documents.

    // The number with which RecNum begins; 0 for none.
    int recordNumber() const;

    bool operator==(const Citation&) const = default;
};

enum class FootnoteInfo { NotInNote, AtStartOfNote, InsideNote };

// A citation with its place in the document.
struct FormattedCitation : Citation {
    FootnoteInfo Footnote = FootnoteInfo::NotInNote;
    bool Contiguous = false; // It continues the group of the citation before it.
    int NoteID = 0;          // The note's number from 1; outside notes, the story's.
    int SectionID = 0;       // From 1.

    bool operator==(const FormattedCitation&) const = default;
};

// Stands in, visibly broken, for a citation whose data can't be read.
Citation MakeWarningCite(std::wstring_view text = {});

} // namespace WT
