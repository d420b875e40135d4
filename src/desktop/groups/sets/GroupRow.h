#pragma once

#include "desktop/shell/groups/GroupInfo.h"

#include <string_view>

// A row of the groups pane: how it looks and what can be done with it.
struct GroupRow : GroupInfo {
    // With the icon and the abilities that are usual for its kind.
    static GroupRow of(GroupInfo info);

    std::string_view icon; // As LoadIcon takes it; empty for none.
    std::string fileType;  // When not empty, the icon is that of files with this extension.
    // The name that the row takes at other times, as All References does while it shows only some, which the
    // pane keeps room for; empty when the name doesn't change.
    std::wstring otherName;
    bool takesRecords = false;
    bool releasesRecords = false; // Records can be taken out of it and stay in the library.
    bool editable = false;        // It has a rule that the user can change.
    bool renamable = false;
    bool deletable = false;
    bool movable = false; // Into another set.
};

// The name of the one group of a kind, such as "Search Results"; empty when each has its own.
std::wstring NameOfKind(GroupKind kind);
