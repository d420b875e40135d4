#pragma once

#include "bibstyle/StyleCodes.h"
#include "foundation/record/QMRecord.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace Engine {

struct Citation {
    enum class Place { Text, StartOfNote, InNote };

    int record = 0; // An index into the request's records.
    bool excludeAuthor = false;
    bool excludeYear = false;
    bool authorYear = false; // As "Smith (2001)".
    bool hidden = false;     // Only in the bibliography.
    std::wstring prefix;
    std::wstring suffix;
    std::wstring pages;

    // It forms one multiple citation with the one before it, whose place and section it has.
    bool contiguous = false;
    Place place = Place::Text;
    int noteId = 0; // The same for all citations of one note.
    int section = 1;
};

struct CategoryHeading {
    CStyledString text;
    Orvane::ReferenceHeadingAlignment alignment = Orvane::ReferenceHeadingAlignment::Left;
};

// A category that a document has of its own.
struct CustomCategory {
    CategoryHeading heading;
    std::vector<int> records;
};

// What formatting takes from the user's settings and libraries; see UserFormatContext.
struct FormatContext {
    bool mergeDuplicates = false; // Records that describe the same work count as one.
    std::vector<std::wstring> authorStopWords;
    std::vector<std::wstring> titleStopWords;
    std::vector<std::wstring> changeCaseWords;
    // Either may be null. A journal that is not listed in that form answers an empty name.
    std::function<std::wstring(RefType)> typeName;
    std::function<std::wstring(int record, const std::wstring& journal, Orvane::JournalFormat)> journalName;
};

// The records at these indexes of a request, whole or with only what decides a list's order, numbers and
// letters (RecordsToFormat::Part::ForOrdering), for a list too long to hold them all.
using LoadRecords = std::function<std::vector<QMRecord>(std::span<const int> records, bool whole)>;

// The sort key of the record at this index of a request, made by `make` unless it is kept from another
// request of the same record, as the many short lists of one call are.
using KeptSortKey = std::function<std::string_view(int record, const std::function<std::string()>& make)>;

struct FormatRequest {
    std::vector<QMRecord> records;   // Each once. Those that nothing cites are left out.
    std::vector<Citation> citations; // In the order of the document.
    int startingNumber = 1;
    int sectionCount = 1;
    bool useCategories = false;
    std::optional<std::vector<CustomCategory>> customCategories; // In place of the style's.
    FormatContext context;
};

} // namespace Engine
