#pragma once

#include "engine/format/FormatRequest.h"

namespace Engine {

// Offsets count code points.

struct FormattedCitation {
    // The first citation of a multiple citation has the text of all; the others have none.
    CStyledString text;
    // The part of that text which is this citation's own. Its length is 0 when it shows nothing of its own.
    int offset = 0;
    int length = 0;
    // Its entry in its section's list or, when there are no such lists, in the document's; -1 without one.
    int entry = -1;
};

struct BibliographyEntry {
    CStyledString text;       // Its paragraphs are separated by CR; the last has none.
    std::vector<int> indents; // Where the paragraphs start that have a hanging indent.
    std::vector<int> records; // More than one for duplicates and grouped references.
};

struct ReferenceList {
    struct Category {
        CategoryHeading heading; // Empty for the last, when it holds what belongs to none.
        int entryCount = 0;
    };

    std::vector<BibliographyEntry> entries;
    // They follow one another and cover the entries. None when the list is not divided.
    std::vector<Category> categories;
};

struct FormatResult {
    std::vector<FormattedCitation> citations; // One for each of the request's, in its order.
    ReferenceList referenceList;              // Empty when only sections have lists.
    std::map<int, ReferenceList> sectionLists;
};

} // namespace Engine
