/*
 * Creates, edits, files and deletes the user's groups and the sets that hold them, reached through
 * the controller. A search is first turned into rule text; creation then runs through post and a
 * new definition through change, both of which take their error text and rule name from textsOf by
 * group type. Steps are chained so that a failure stops those after it, and the caller gets false
 * or an empty id. The object holds nothing but the controller, so sets and selection are looked up
 * anew on each call.
 */
#include "desktop/groups/UserGroups.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/rules/CSetSearchGroupTask.h"
#include "desktop/groups/rules/CSmartGroupTask.h"
#include "desktop/groups/sets/CUserGroupSet.h"
#include "desktop/groups/sets/SaveErrors.h"
#include "foundation/search/StorableSearchSpec.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/setsearch/CSetSearchSpec.h"

using namespace OVServices;

namespace {

struct TypeTexts {
    std::string_view defaultName = "IDS_GROUP_CONTROLLER_NEW";
    std::string_view saveError = "IDS_GROUP_SAVE_ERROR";
    std::string_view ruleName;
};

TypeTexts textsOf(GroupType type)
{
    switch (type) {
    case GroupType::Smart:
        return {"IDS_GROUP_CONTROLLER_SMART", "IDS_SMART_GROUP_SAVE_ERROR", CSmartGroupTask::kRule};
    case GroupType::Combined:
        return {"IDS_NEW_CREATE_FROM_GROUPS_NAME", "IDS_GROUP_SAVE_ERROR", CSetSearchGroupTask::kRule};
    default: return {};
    }
}

// These two are empty when the definition is unusable.
std::string ruleText(const SearchSpec& search)
{
    return StorableSearchSpec(search).make_storable_xml();
}

std::string ruleText(const CSetSearchQuery& query)
{
    return CStorableSetSearchSpec(query.get_query()).make_xml_query();
}

// An empty rule is reported as NullParameter for smart and combined groups, before anything is
// created or overwritten. Plain groups pass, as they have no rule name.
bool checkRule(GroupType type, std::string_view rule)
{
    const TypeTexts texts = textsOf(type);
    return texts.ruleName.empty() ||
           CheckStatus(texts.saveError, rule.empty() ? Status::NullParameter : Status::Ok);
}

} // namespace

std::wstring UserGroups::ValidName(std::wstring name)
{
    // The min keeps resize from padding a short name with null characters. The cut comes before
    // the test for blanks, so 255 leading spaces give an empty name whatever follows them.
    name.resize(std::min<std::size_t>(name.size(), kMaxNameLength));
    return name.find_first_not_of(L' ') == name.npos ? std::wstring() : name;
}

std::wstring UserGroups::NameOrDefault(std::wstring name, GroupType type)
{
    name = ValidName(std::move(name));
    return name.empty() ? wLocalString(textsOf(type).defaultName) : name;
}

bool UserGroups::isCreationAllowed() const
{
    int count = 0;
    // Only these three types count towards the limit: with 4999 of them one more may be made, with
    // 5000 the alert comes up.
    for (const GroupType type : {GroupType::Plain, GroupType::Smart, GroupType::Combined})
        count += m_controller.userGroups()->GetGroupCount(type);
    if (count >= kMaxGroups) {
        PresentAlert({.text = wLocalString("IDS_GROUP_CONTROLLER_WARNING", kMaxGroups),
                      .parent = m_controller.library().window()});
    }
    return count < kMaxGroups;
}

std::string UserGroups::postGroupToSet(std::string_view setId, const std::wstring& name,
                                       const IRecordList* records)
{
    return post(setId, name, GroupType::Plain, records, {});
}

std::string UserGroups::postSmartGroupToSet(std::string_view setId, const std::wstring& name,
                                            const SearchSpec& search)
{
    return post(setId, name, GroupType::Smart, nullptr, ruleText(search));
}

std::string UserGroups::postSetSearchGroupToSet(std::string_view setId, const std::wstring& name,
                                                const CSetSearchQuery& query)
{
    return post(setId, name, GroupType::Combined, nullptr, ruleText(query));
}

std::string UserGroups::post(std::string_view setId, const std::wstring& name, GroupType type,
                             const IRecordList* records, std::string_view rule)
{
    const TypeTexts texts = textsOf(type);
    // An id that names no user set gives null, reported below as NotFound; only an empty id falls
    // back to the nearest set.
    CUserGroupSet* set = setId.empty() ? findAppropriateSet() : m_controller.sets().findUserSet(setId);
    if (!isCreationAllowed() || !CheckStatus(texts.saveError, set ? Status::Ok : Status::NotFound) ||
        !checkRule(type, rule))
        return {};

    IGroups& groups = *m_controller.userGroups();
    CBasePtr<IGroup> group;
    if (!CheckStatus(texts.saveError,
                     groups.CreateGroup(Common::ToUTF8(NameOrDefault(name, type)), type, records, group)))
        return {};
    const std::string id = group->GetID();
    // A plain group has an empty rule and skips SetRule. If the rule or the set refuses, the group
    // already exists in the library, so it is deleted again before the empty id is returned.
    if ((rule.empty() || CheckStatus(texts.saveError, group->SetRule(texts.ruleName, rule))) &&
        set->AddGroup(id))
        return id;
    CheckStatus("IDS_GROUP_DELETE_ERROR", groups.DeleteGroup(id));
    return {};
}

// Distances count the pane's rows, up to each set's end. Of two that are as near, the lower one wins.
CUserGroupSet* UserGroups::findAppropriateSet() const
{
    CGroupSetWrangler& sets = m_controller.sets();
    const GroupInfo current = m_controller.currentGroup();
    if (CUserGroupSet* set = sets.findUserSet(current.setId))
        return set;

    // Keyed by the row just past each user set. A set that starts at row 0 with a heading and
    // three groups has the key 4, or 1 when collapsed.
    std::map<int, CUserGroupSet*> byEnd;
    std::ptrdiff_t row = 0;
    std::ptrdiff_t selectedRow = 0;
    for (const CGroupSetController* set : m_controller.shownSets()) {
        const auto& items = set->items();
        if (!set->hasHeading() && items.empty())
            continue; // Not a row on screen, as the full-text set before any search.
        if (set->GetSetId() == current.setId) {
            // The heading is at row and the group with index i at row + 1 + i: the third group of
            // a set that starts at 5 is at 8. A selection that isn't among the items counts as the
            // heading.
            const auto selected = std::ranges::find(items, current.id);
            selectedRow = row + (selected == items.end() ? 0 : 1 + selected - items.begin());
        }
        row += 1 + (sets.isCollapsed(set->GetSetId()) ? 0 : std::ssize(items));
        if (CUserGroupSet* userSet = sets.findUserSet(set->GetSetId()))
            byEnd.emplace(row, userSet);
        // One more row is counted between sets, so after the key 4 the next set starts at 5. The
        // keys thus keep rising and emplace drops none.
        ++row;
    }
    if (byEnd.empty())
        return sets.userSets().empty() ? nullptr : sets.userSets().front();
    const auto distance = [&](const auto& entry) { return std::abs(entry.first - selectedRow); };
    // Of equals, min_element keeps the first, hence the walk from the last set up: with ends at 4
    // and 10 and the selection at row 7, both are 3 away and 10 is chosen.
    return std::ranges::min_element(byEnd.rbegin(), byEnd.rend(), {}, distance)->second;
}

// Null when the lookup fails or the group is of another type, so a smart group can't be read or
// changed as a combined one.
CBasePtr<IGroup> UserGroups::find(std::string_view id, GroupType type) const
{
    CBasePtr<IGroup> group;
    return m_controller.userGroups()->GetGroup(id, group) == Status::Ok && group->GetType() == type ? group
                                                                                                    : nullptr;
}

std::string UserGroups::ruleOf(std::string_view id, GroupType type) const
{
    std::string rule;
    const auto group = find(id, type);
    return group && group->GetRule(textsOf(type).ruleName, rule) == Status::Ok ? rule : std::string();
}

bool UserGroups::GetSearch(std::string_view id, SearchSpec& search) const
{
    const auto stored = StorableSearchSpec::read(ruleOf(id, GroupType::Smart));
    // Without a readable rule, the caller's search keeps its value.
    search = stored.value_or(search);
    return stored.has_value();
}

bool UserGroups::GetSearch(std::string_view id, CSetSearchQuery& query) const
{
    const CStorableSetSearchSpec expression(ruleOf(id, GroupType::Combined));
    // Without a ready expression the query stays as the caller passed it, and the answer only says
    // whether the id names a combined group.
    return expression.ready() ? expression.make_query(query) : bool(find(id, GroupType::Combined));
}

bool UserGroups::setSearch(std::string_view id, const std::wstring& name, const SearchSpec& search)
{
    return change(id, name, GroupType::Smart, ruleText(search));
}

bool UserGroups::setSearch(std::string_view id, const std::wstring& name, const CSetSearchQuery& query)
{
    return change(id, name, GroupType::Combined, ruleText(query));
}

bool UserGroups::change(std::string_view id, const std::wstring& name, GroupType type, std::string_view rule)
{
    const TypeTexts texts = textsOf(type);
    const auto group = find(id, type);
    const std::string newName = Common::ToUTF8(ValidName(name));
    // A blank name keeps the present one. SetName needs no null check, since a null group has
    // already ended the chain with NotFound. The refresh below runs on failure too, as the rule
    // may have been stored before the name was refused.
    const bool changed =
        checkRule(type, rule) &&
        CheckStatus(texts.saveError, group ? group->SetRule(texts.ruleName, rule) : Status::NotFound) &&
        (newName.empty() || CheckStatus(texts.saveError, group->SetName(newName)));
    m_controller.refreshAll();
    return changed;
}

bool UserGroups::performGroupDrop(std::string_view groupId, std::string_view setId)
{
    CUserGroupSet* target = m_controller.sets().findUserSet(setId);
    const bool isUsersGroup = find(groupId, GroupType::Plain) || find(groupId, GroupType::Smart) ||
                              find(groupId, GroupType::Combined);
    // Added before it is removed, so that a failure between the two loses nothing.
    bool moved = target && isUsersGroup && target->AddGroup(groupId);
    // The first set that can't forget the group ends the removal, so the group may then be in more
    // than one set; the refresh follows either way.
    for (CUserGroupSet* set : m_controller.sets().userSets())
        moved = moved && (set == target || set->ForgetGroup(groupId));
    m_controller.refreshAll();
    return moved;
}

bool UserGroups::performGroupSetDrop(std::string_view setId, std::string_view predecessorId)
{
    if (!m_controller.sets().moveAfter(setId, predecessorId))
        return false;
    m_controller.sets().saveSetList();
    m_controller.refreshAll();
    return true;
}

std::string UserGroups::addSet(const std::wstring& name, int position)
{
    CGroupSetWrangler& sets = m_controller.sets();
    const std::wstring valid = ValidName(name);
    CSetStorageHelper storage(
        m_controller.userGroups(),
        Common::ToUTF8(valid.empty() ? wLocalString("IDS_NEW_USER_GROUPSET_NAME") : valid));
    // The limit is tested before saveSet, so a set beyond it is never written.
    if (!CheckSetSaved(std::ssize(sets.userSets()) < kMaxSets ? Status::Ok : Status::Failed) ||
        !storage.saveSet())
        return {};
    // Copied out here, since the next line moves storage away.
    const std::string id = storage.set().id;
    sets.RegisterSet(std::make_unique<CUserGroupSet>(m_controller, std::move(storage)), position);
    sets.saveSetList();
    m_controller.refreshAll();
    return id;
}

bool UserGroups::deleteSet(std::string_view setId)
{
    CGroupSetWrangler& sets = m_controller.sets();
    // The stored set goes first: if that fails, the listed set and the selection stay as they are.
    if (!sets.findUserSet(setId) ||
        !CheckSetSaved(GetGroupsExtension()->DeleteSet(*m_controller.userGroups(), setId)))
        return false;

    // The selection goes to the set that takes this one's place, or else to the one above: the nearest that
    // shows a heading, passing over one that shows no row, as the full-text set while it has no groups.
    const auto shown = m_controller.shownSets();
    const auto place = std::ranges::find(shown, setId, &CGroupSetController::GetSetId);
    if (m_controller.currentGroup().setId == setId && place != shown.end()) {
        const auto hasHeading = [](const CGroupSetController* set) { return set->hasHeading(); };
        const auto below = std::find_if(place + 1, shown.end(), hasHeading);
        // The reverse iterator starts at the set just above place and goes up. With A, B and C
        // shown and B deleted, C is taken if it has a heading, otherwise A if it has one.
        const auto above = std::find_if(std::make_reverse_iterator(place), shown.rend(), hasHeading);
        const CGroupSetController* next = below != shown.end()    ? *below
                                          : above != shown.rend() ? *above
                                                                  : nullptr;
        if (next)
            m_controller.selection().replaceCurrent(next->describe(next->GetSetId()));
    }

    sets.RemoveSet(setId);
    sets.saveSetList();
    m_controller.refreshAll();
    return true;
}

bool UserGroups::deleteSetAndGroups(std::string_view setId)
{
    CUserGroupSet* set = m_controller.sets().findUserSet(setId);
    // Stops at the first group that can't be removed, and the set is then kept. An empty set
    // passes at once and is deleted.
    if (set && std::ranges::all_of(set->items(), [&](const std::string& id) { return set->RemoveGroup(id); }))
        return deleteSet(setId);
    m_controller.refreshAll();
    return false;
}
