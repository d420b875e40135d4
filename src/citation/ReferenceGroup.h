#pragma once

#include "citation/RecordKey.h"

namespace WT {

enum class ReferenceHeadingAlignment { NotSet = -1, Left = 0, Centered = 1 };
// The heading over all categories, or that of one.
enum class ReferenceHeadingKind { Title = 0, Category = 1 };

// A category of the reference list.
struct ReferenceGroup {
    ReferenceHeadingKind kind = ReferenceHeadingKind::Category;
    std::string heading; // UTF-8
    ReferenceHeadingAlignment alignment = ReferenceHeadingAlignment::NotSet;
    std::vector<RecordKeys> records;

    bool operator==(const ReferenceGroup&) const = default;
};

struct ReferenceHeadingStyle {
    std::string font; // UTF-8
    int size = 0;     // In points; 0 leaves it as it is.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    ReferenceHeadingAlignment alignment = ReferenceHeadingAlignment::Left;

    bool operator==(const ReferenceHeadingStyle&) const = default;
};

struct CategoryHeadingStyles {
    ReferenceHeadingStyle categoryTitle;
    ReferenceHeadingStyle categoryHeading;

    bool operator==(const CategoryHeadingStyles&) const = default;
};

} // namespace WT
