/*
 * Gives each kind of group its usual icon, abilities and name from one table. GroupRow::of spreads
 * the ability bits over the row's flags, which a set may then adjust, as CUserGroupSet does for
 * its heading.
 */
#include "desktop/groups/sets/GroupRow.h"

#include "foundation/strings/LocalString.h"

namespace {

// Each ability is a bit of its own, so that they can be combined: kUsersOwn is 8 + 16 + 32 = 56,
// and a smart group, with kEditable, has 60.
enum Ability { kTakes = 1, kReleases = 2, kEditable = 4, kRenamable = 8, kDeletable = 16, kMovable = 32 };
constexpr int kUsersOwn = kRenamable | kDeletable | kMovable;

struct Traits {
    GroupKind kind;
    std::string_view icon;
    int abilities = 0;
    std::string_view name;
};

using enum GroupKind;

constexpr Traits kTraits[] = {
    {AllReferences, "group-all", kTakes, "IDS_ALL_REFERENCES_NAME"},
    {Trash, "group-trash", kTakes, "IDS_TRASH_GROUP_NAME"},
    {GroupSet, ""},
    {Plain, "group-plain", kUsersOwn | kTakes | kReleases},
    {Smart, "group-smart", kUsersOwn | kEditable},
    {Combined, "group-combined", kUsersOwn | kEditable},
    {RecentlyAdded, "group-recent", 0, "IDS_RECENTLY_ADDED_GROUP_NAME"},
    {Unfiled, "group-unfiled", 0, "IDS_UNFILED_GROUP_NAME"},
    {SearchResults, "group-search", kDeletable, "IDS_SEARCH_CONTROLLER_RESULTS"},
    {ImportedReferences, "group-imported", kDeletable, "IDS_IMPORTED_REFERENCES_GROUP_NAME"},
    {CopiedReferences, "group-copied", kDeletable, "IDS_COPIED_REFERENCES_GROUP_NAME"},
    {Duplicates, "group-duplicates", kDeletable, "IDS_DUPLICATES_GROUP_NAME"},
    {MissingLinks, "group-missing-links", kDeletable, "IDS_MISSING_LINKS_NAME"},
    {Conflicts, "group-conflicts", 0, "IDS_SYNC_CONFLICTS_GROUP_NAME"},
    {Automatic, "group-automatic", kDeletable},
    {OnlineSearch, "group-online", kDeletable},
    {Shared, "group-plain"},
    {Action, ""},
};

// The result of the search is used without a check for the end, so each kind needs an entry in
// kTraits; a new GroupKind must be added there too.
const Traits& traitsOf(GroupKind kind)
{
    return *std::ranges::find(kTraits, kind, &Traits::kind);
}

} // namespace

GroupRow GroupRow::of(GroupInfo info)
{
    const Traits& traits = traitsOf(info.kind);
    GroupRow row{std::move(info), traits.icon};
    // A bit that is set converts to true: for a plain group, 59 & kTakes is 1, while 59 &
    // kEditable is 0.
    row.takesRecords = traits.abilities & kTakes;
    row.releasesRecords = traits.abilities & kReleases;
    row.editable = traits.abilities & kEditable;
    row.renamable = traits.abilities & kRenamable;
    row.deletable = traits.abilities & kDeletable;
    row.movable = traits.abilities & kMovable;
    return row;
}

std::wstring NameOfKind(GroupKind kind)
{
    return wLocalString(traitsOf(kind).name);
}
