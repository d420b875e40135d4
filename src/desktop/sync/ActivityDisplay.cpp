#include "desktop/sync/ActivityDisplay.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using Quillmark::IDatabaseSync;
using Quillmark::SyncActivity;

namespace {

enum Type : unsigned {
    kReference = 1,
    kFigure = 2,
    kFile = 4,
    kGroup = 8,
    kSet = 16,
    kSmart = 32,
    kCombined = 64
};
enum Action : unsigned { kCreated = 1, kUpdated = 2, kTrashed = 8, kRestored = 32 };

constexpr unsigned kGroupTypes = kGroup | kSet | kSmart | kCombined;
constexpr unsigned kReferenceTypes = kReference | kFigure | kFile;

} // namespace

std::optional<IDatabaseSync::SyncInfo> ActivityDisplay::itemOf(const SyncActivity& activity) const
{
    CBasePtr<IDatabaseSync> sync;
    CBasePtr<IDatabaseSync::ISyncItem> item;
    if (activity.objectGuid.empty() ||
        GetSyncService()->GetDatabaseSync(*m_library.getUserDatabase(), sync) != Status::Ok ||
        sync->GetItemByGuid(activity.objectGuid, item) != Status::Ok || !item ||
        (item->GetSyncInfo().state & IDatabaseSync::kDeleted))
        return std::nullopt;
    const IDatabaseSync::SyncInfo& info = item->GetSyncInfo();
    const bool group = info.kind == IDatabaseSync::kGroup || info.kind == IDatabaseSync::kGroupSet;
    if (group != ((activity.type & kGroupTypes) != 0))
        return std::nullopt;
    return info;
}

CBasePtr<OVServices::IRecordList> ActivityDisplay::recordsOf(const IDatabaseSync::SyncInfo& item) const
{
    RecordId id;
    if (m_library.getUserDatabase()->GetRecordID(item.record, id) != Status::Ok)
        return nullptr;
    return GetDatabaseService()->CreateRecordList(std::span(&id, 1));
}

std::wstring ActivityDisplay::goneNote(const SyncActivity& activity)
{
    if (!(activity.action & (kCreated | kUpdated | kTrashed | kRestored)))
        return {};
    if (activity.type & kReference)
        return wLocalString("These references have since been deleted");
    if (activity.type & (kFigure | kFile))
        return wLocalString("These attachments have since been deleted");
    if (activity.type & kSet)
        return wLocalString("This Group Set has since been deleted");
    if (activity.type & kGroupTypes)
        return wLocalString("This Group has since been deleted");
    return {};
}

bool ActivityDisplay::canShow(const SyncActivity& activity) const
{
    if (!(activity.type & (kGroupTypes | kReferenceTypes)))
        return false;
    const auto item = itemOf(activity);
    return (item && (item->kind == IDatabaseSync::kGroup || item->kind == IDatabaseSync::kGroupSet ||
                     recordsOf(*item))) ||
           !goneNote(activity).empty();
}

bool ActivityDisplay::show(const SyncActivity& activity) const
{
    auto* groups = m_library.providers().find<ILibraryGroups>();
    const auto item = itemOf(activity);
    if (item && groups) {
        if (item->kind == IDatabaseSync::kGroup || item->kind == IDatabaseSync::kGroupSet)
            return groups->selectGroup(item->id);
        if (const auto records = recordsOf(*item)) {
            // References moved to the Trash are shown there, among the others.
            if ((activity.action & kTrashed) && groups->selectGroup(kTrashId)) {
                m_library.messages().Send(DisplayGroup{.records = groups->recordsOf(kTrashId),
                                                       .selection = RecordSelection::Given,
                                                       .selected = records});
                return true;
            }
            return groups->postAutoGroup(GroupKind::SearchResults, *records);
        }
    }
    const std::wstring note = goneNote(activity);
    if (note.empty())
        return false;
    PresentAlert({.kind = Alert::Kind::Information, .text = note, .parent = m_library.window()});
    return true;
}
