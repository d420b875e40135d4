#pragma once

#include "desktop/shell/groups/GroupInfo.h"

#include <string_view>
#include <vector>

// A row of the groups pane: how it looks and what can be done with it.
struct GroupRow : GroupInfo {
    // With the icon and the abilities that are usual for its kind.
    static GroupRow of(GroupInfo info);

    std::string_view icon; // As LoadIcon takes it; empty for none.
    std::string fileType;  // When not empty, the icon is that of files with this extension.
    // Names that the pane keeps room for beside the row's own: those that it takes at other times, and for
    // All References those of the groups that the library brings up beside it, such as Imported References.
    std::vector<std::wstring> otherNames;
    bool takesRecords = false;
    bool releasesRecords = false; // Records can be taken out of it and stay in the library.
    bool editable = false;        // It has a rule that the user can change.
    bool renamable = false;
    bool deletable = false;
    bool movable = false; // Into another set.
};

// The name of the one group of a kind, such as "Search Results"; empty when each has its own.
std::wstring NameOfKind(GroupKind kind);
