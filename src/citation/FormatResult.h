#pragma once

#include "citation/ReferenceGroup.h"
#include "foundation/text/CStyledString.h"

namespace WT {

// The part of a formatted citation that links to the reference list.
struct HyperlinkItem {
    int Offset = 0;   // From the start of its group's text.
    int Length = 0;   // 0 for no link.
    int RefIndex = 0; // The position of the reference in its list.
    std::wstring ScreenTip;

    bool operator==(const HyperlinkItem&) const = default;
};

// The answer for one citation. The first of a contiguous run carries the text of the whole group.
struct FormattedCitationResult {
    std::wstring Author;
    std::wstring Year;
    std::wstring RecNum;
    std::wstring IDText;
    CStyledString FormattedText;
    std::wstring RecordXML;
    HyperlinkItem Hyperlink;

    bool operator==(const FormattedCitationResult&) const = default;
};

// An entry of a reference list.
struct RefListItem {
    CStyledString Text;       // Ends in CR.
    std::vector<int> Indents; // Where the paragraphs start that take the hanging indent.

    bool operator==(const RefListItem&) const = default;
};

struct GroupedRefListHeading {
    int Level = 1;      // 0 for the title over all categories.
    CStyledString Text; // Ends in CR.
    ReferenceHeadingAlignment Alignment = ReferenceHeadingAlignment::NotSet;

    bool operator==(const GroupedRefListHeading&) const = default;
};

// A category: its headings, and how many of the list's entries follow them.
struct GroupedRefListItem {
    std::vector<GroupedRefListHeading> Headings;
    int EntryCount = 0;
    std::vector<int> BookmarkNumbers; // One for each entry.

    bool operator==(const GroupedRefListItem&) const = default;
};

// Where the output style puts citations: in the text, or each in a note of its own, as a footnote style does.
// A server that doesn't say leaves them where they are.
enum class CitationPlace : std::int8_t { Unsaid, Text, Notes };

// What a server answers to a FormatSpec. When formatting failed, the user has been told and it is empty.
struct FormatResult {
    std::vector<FormattedCitationResult> citations; // One for each that was sent, in order.
    std::map<unsigned, std::vector<RefListItem>> sectionReferenceLists;
    std::map<unsigned, std::vector<GroupedRefListItem>> sectionGroupedReferenceLists;
    std::vector<RefListItem> referenceList;
    std::vector<GroupedRefListItem> groupedReferenceList;
    std::vector<std::wstring> librariesUsed;
    LibraryKeyMap libraryKeyMap;
    bool hasReferenceGroups = false;
    std::vector<ReferenceGroup> referenceGroups;
    bool hasCustomReferenceGroups = false;
    std::vector<ReferenceGroup> customReferenceGroups;
    std::map<RecordKeys, RecordKeys> remappedReferenceKeys; // From a record's old keys to its new ones.
    CitationPlace citationPlace = CitationPlace::Unsaid;

    // Those of the request. They travel beside the archive.
    int DocID = 0;
    int RequestID = 0;

    bool operator==(const FormatResult&) const = default;
};

} // namespace WT
