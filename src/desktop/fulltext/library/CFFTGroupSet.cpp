/*
 * Keeps the full text groups of one library, recognizing each by a rule stored in the group and
 * not by its name. Adding records makes the group they need on demand, goes through the
 * controller, and then takes the records out of the competing result groups. Lookups by code go
 * through the set's current items, so a new group can be found only after RefreshSet. The pause
 * callback is asked anew for each row and menu of the search group.
 */
#include "desktop/fulltext/library/CFFTGroupSet.h"

#include "desktop/fulltext/library/FullTextCommands.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommandIds.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

#include <array>

using namespace OVServices;

namespace {

constexpr std::string_view kCodeRule = "FFTGroupCode";

struct CodeTraits {
    std::string_view tag;
    std::string_view name; // A string key.
    std::string_view icon;
};

// Indexed by GroupCode, so the order must follow the enum; the empty first entry stands for kNone.
// The tags are stored in the groups' rules: with a tag changed here, groups made earlier would no
// longer be recognized.
const std::array<CodeTraits, 5> kCodes = {{
    {},
    {"search", "IDS_FULLTEXT_AUTOGROUP_SEARCH", "fulltext-searching"},
    {"found_pdfs", "IDS_FULLTEXT_AUTOGROUP_FOUND_PDF", "fulltext-found-pdf"},
    {"found_urls", "IDS_FULLTEXT_AUTOGROUP_FOUND_URL", "fulltext-found-url"},
    {"not_found", "IDS_FULLTEXT_AUTOGROUP_NOT_FOUND", "fulltext-not-found"},
}};

CFFTGroupSet::GroupCode CodeOfGroup(const IGroup& group)
{
    std::string tag;
    // A group without the rule, or with a tag that isn't in the table, counts as kNone and is left
    // out of the set.
    if (group.GetRule(kCodeRule, tag) != Status::Ok)
        return CFFTGroupSet::kNone;
    for (int code = CFFTGroupSet::kSearch; code <= CFFTGroupSet::kNotFound; ++code) {
        if (kCodes[code].tag == tag)
            return static_cast<CFFTGroupSet::GroupCode>(code);
    }
    return CFFTGroupSet::kNone;
}

} // namespace

CFFTGroupSet::CFFTGroupSet(CGroupController& controller, std::function<bool()> isPaused)
    : CStandardGroupSet(controller, kFullTextSetId), m_isPaused(std::move(isPaused))
{
}

CBasePtr<IGroups> CFFTGroupSet::groups() const
{
    CBasePtr<IGroups> groups;
    if (const auto library = database(); !library || library->GetGroups(groups) != Status::Ok)
        return nullptr;
    return groups;
}

std::vector<std::string> CFFTGroupSet::getSetMembership(IGroups& groups)
{
    // Always in the order of the codes.
    std::array<std::string, 5> byCode;
    for (const std::string& id : groups.GetGroupIDs(GroupType::FullText)) {
        CBasePtr<IGroup> group;
        if (groups.GetGroup(id, group) == Status::Ok) {
            // If two groups carry the same code, the first one listed is kept and the other isn't
            // shown.
            if (const GroupCode code = CodeOfGroup(*group); code != kNone && byCode[code].empty())
                byCode[code] = id;
        }
    }
    std::vector<std::string> ids;
    for (std::string& id : byCode) {
        if (!id.empty())
            ids.push_back(std::move(id));
    }
    return ids;
}

std::string CFFTGroupSet::GroupId(GroupCode code) const
{
    const auto found =
        std::ranges::find_if(items(), [&](const std::string& id) { return CodeOf(id) == code; });
    return found == items().end() ? std::string() : *found;
}

CFFTGroupSet::GroupCode CFFTGroupSet::CodeOf(std::string_view id) const
{
    const auto group = getGroup(id);
    return group ? CodeOfGroup(*group) : kNone;
}

// Returns an empty id when the library's groups can't be had or the group can't be made.
std::string CFFTGroupSet::findOrMake(GroupCode code)
{
    if (std::string id = GroupId(code); !id.empty())
        return id;
    const auto store = groups();
    CBasePtr<IGroup> group;
    if (!store ||
        store->CreateGroup(Common::ToUTF8(wLocalString(kCodes[code].name)), GroupType::FullText, nullptr,
                           group) != Status::Ok ||
        group->SetRule(kCodeRule, kCodes[code].tag) != Status::Ok)
        return {};
    // GroupId looks only among the set's items, which don't include the new group until they are
    // read again.
    RefreshSet();
    return GroupId(code);
}

void CFFTGroupSet::AddRecordsToGroup(const IRecordList& records, GroupCode code)
{
    if (code < kSearch || code > kNotFound || records.GetCount() == 0)
        return;
    const std::string id = findOrMake(code);
    // Through the controller, which shows the counts at once: a group of this set tells no one.
    if (id.empty() || !controller().addToGroup(describe(id), records))
        return;
    // A search that starts leaves the earlier result in place; it is replaced only when a new
    // result comes.
    if (code == kSearch)
        return;
    // Reached only once the records are in their new group, so a failed add leaves them where they
    // were. A record added to kFoundPdfs, for example, leaves kFoundUrls and kNotFound, but stays
    // in kSearch until it is removed from there.
    for (const GroupCode other : {kFoundPdfs, kFoundUrls, kNotFound}) {
        if (other != code)
            RemoveRecordsFromGroup(records, other);
    }
}

void CFFTGroupSet::RemoveRecordsFromGroup(const IRecordList& records, GroupCode code)
{
    const std::string id = GroupId(code);
    const auto group = getGroup(id);
    if (!group)
        return;
    // Only the records that the group holds are passed on, and the controller isn't called when
    // there are none.
    CBasePtr<IRecordList> common = GetDatabaseService()->CreateRecordList();
    for (const RecordId& record : records.GetRecordIDs()) {
        if (group->Contains(record))
            ReportOnError(common->AddRecord(record));
    }
    if (common->GetCount() > 0)
        controller().deleteFromOneGroup(describe(id), *common);
}

void CFFTGroupSet::RemoveGroup(GroupCode code)
{
    if (const std::string id = GroupId(code); !id.empty())
        CStandardGroupSet::RemoveGroup(id);
}

// The overload that takes a code would hide the inherited one, so this override keeps removal by
// id callable on this class.
bool CFFTGroupSet::RemoveGroup(std::string_view id)
{
    return CStandardGroupSet::RemoveGroup(id);
}

void CFFTGroupSet::RemoveAllGroups()
{
    const auto store = groups();
    if (!store)
        return;
    // The ids come from the library and not from the set's items, so groups that the set doesn't
    // show, such as those without a known tag, are deleted too. One that fails is reported and the
    // rest still go.
    for (const std::string& id : store->GetGroupIDs(GroupType::FullText))
        ReportOnError(store->DeleteGroup(id));
    RefreshSet();
}

GroupRow CFFTGroupSet::describe(std::string_view id) const
{
    GroupRow row = CStandardGroupSet::describe(id);
    const GroupCode code = CodeOf(id);
    if (code == kNone)
        return row;
    row.icon = code == kSearch && m_isPaused() ? "fulltext-paused" : kCodes[code].icon;
    // Agrees with GetDynamicMenu, which offers deletion for the result groups but only pause or
    // resume and cancel for the search group.
    row.deletable = code != kSearch;
    row.releasesRecords = false;
    return row;
}

MenuTable CFFTGroupSet::GetDynamicMenu(std::string_view id) const
{
    switch (CodeOf(id)) {
    case kNone: return {};
    case kSearch: return {m_isPaused() ? kResumeFindFullText : kPauseFindFullText, kCancelFindFullText};
    default: return {kDeleteGroup};
    }
}

std::wstring CFFTGroupSet::getHeadingLabel() const
{
    return wLocalString("IDS_FULLTEXT_GROUP_HEADER");
}
