#pragma once

#include <string>
#include <vector>

// What a row of the groups pane is. Rows are told apart by this, never by their names.
enum class GroupKind {
    AllReferences,
    Trash,
    GroupSet, // A set's heading, which stands for the records of all its groups.

    // The user's groups.
    Plain,
    Smart,
    Combined,

    // Automatic groups, which last until the library closes.
    RecentlyAdded,
    Unfiled,
    SearchResults,
    ImportedReferences,
    CopiedReferences,
    Duplicates,
    MissingLinks, // A record leaves it when its links are mended, and the group goes with the last one.
    Conflicts,    // Hidden while it is empty.
    Automatic,    // Any other.

    OnlineSearch,
    Shared,
    Action, // Holds no records: a click on it does something, and the selection stays where it is.
};

// The ids of the two rows that are no groups of the engine.
inline constexpr const char* kAllReferencesId = "0";
inline constexpr const char* kTrashId = "1";

struct GroupInfo {
    GroupKind kind = GroupKind::AllReferences;
    std::string id = kAllReferencesId; // A heading has its set's.
    std::string setId;
    std::wstring name;

    bool operator==(const GroupInfo&) const = default;
};

struct GroupSetInfo {
    std::string id;
    std::wstring name;
    bool isUserSet = true;         // False for the groups that are filed in no set.
    std::vector<GroupInfo> groups; // In the pane's order.
};
