#pragma once

#include "citation/Citation.h"
#include "citation/ReferenceGroup.h"

namespace WT {

// A request to format one document.
struct FormatSpec {
    std::wstring DocName;
    int DocID = 0;
    std::wstring DocExtension;
    std::wstring Style;
    int StartingRefnum = 1;
    int SectionCount = 1;
    bool FormatFlag = false; // The user asked for it, as opposed to background formatting.
    bool HasCustomReferenceGroups = false;
    std::vector<ReferenceGroup> CustomReferenceGroups;
    std::vector<FormattedCitation> Citations; // All of them, in document order.

    // Chosen by the caller, and handed back with the result. It travels beside the archive.
    int RequestID = 0;

    bool operator==(const FormatSpec&) const = default;
};

} // namespace WT
