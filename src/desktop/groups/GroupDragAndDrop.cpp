/*
 * Decides what a drag from the groups pane carries and what a drop on a row does. Drag() packs the
 * library's key with the ids of a group or set; effectOf() reads such data, or a list of
 * references, and names the effect without changing anything. Drop() asks effectOf() again and
 * then acts, so what is shown during the drag and what happens at the end follow the same rules.
 */
#include "desktop/groups/GroupDragAndDrop.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "foundation/failure/StatusError.h"
#include "widgets/progress/ProgressCallback.h"

#include <QMimeData>

using namespace OVServices;
namespace ClipSource = Controller::ClipSource;

DatabaseKey GroupDragAndDrop::libraryKey() const
{
    return m_controller.library().getUserDatabase()->GetKey();
}

std::unique_ptr<QMimeData> GroupDragAndDrop::Drag(const GroupInfo& row) const
{
    const bool isHeading = row.kind == GroupKind::GroupSet;
    // A heading can be dragged unless its set is fixed; any other row must be described as
    // movable.
    if (m_controller.library().IsReadOnly() ||
        !(isHeading ? !m_controller.sets().isFixed(row.setId) : m_controller.describe(row).movable))
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    if (isHeading)
        ClipSource::Put(*data, ClipSource::GroupSet{libraryKey(), row.setId});
    else
        ClipSource::Put(*data, ClipSource::Group{libraryKey(), row.setId, row.id});
    return data;
}

GroupDragAndDrop::Effect GroupDragAndDrop::effectOf(const QMimeData& data, const GroupInfo& target) const
{
    if (m_controller.library().IsReadOnly())
        return Effect::None;
    // Data with a record list is judged as references alone: if the row refuses them, the group
    // and set cases aren't tried.
    if (const auto source = ClipSource::GetRecordListSource(data))
        return acceptsRecords(*source, target) ? Effect::AddRecords : Effect::None;
    // The ids in a drag belong to one library, so a group or set from another is refused by its
    // key.
    if (const auto group = ClipSource::GetGroup(data); group && group->library == libraryKey()) {
        // A group dropped within its own set would stay where it is, and only user sets can
        // receive one.
        const bool moves = group->groupSet != target.setId && m_controller.sets().findUserSet(target.setId);
        return moves ? Effect::MoveGroup : Effect::None;
    }
    if (const auto set = ClipSource::GetGroupSet(data); set && set->library == libraryKey()) {
        const bool moves =
            !isAboveFixedSet(target.setId) && m_controller.sets().canMoveAfter(set->groupSet, target.setId);
        return moves ? Effect::MoveSet : Effect::None;
    }
    return Effect::None;
}

// The fixed sets stay together: a set dropped below the Trash while the unfiled groups show beneath it would
// go below those, away from the line that marked its place.
bool GroupDragAndDrop::isAboveFixedSet(std::string_view setId) const
{
    const auto shown = m_controller.shownSets();
    const auto place = std::ranges::find(shown, setId, &CGroupSetController::GetSetId);
    // The last set shown has no successor and gives false. With a user set followed by two fixed
    // ones, the first two give true and the last false.
    return place != shown.end() && place + 1 != shown.end() &&
           m_controller.sets().isFixed((*(place + 1))->GetSetId());
}

bool GroupDragAndDrop::acceptsRecords(DatabaseKey source, const GroupInfo& target) const
{
    const ILibraryWindow* window = QMDocumentController::shared().documentForDatabase(source);
    // The source must still be open in a window, because the records are taken from that window's
    // selection.
    if (!window || !m_controller.describe(target).takesRecords)
        return false;
    // References from another library are copied here, so any row that takes records will do,
    // except the Trash.
    if (window != &m_controller.library())
        return target.kind != GroupKind::Trash;
    // From the Trash they are restored, and only there do they go back to it. While the list is no group's,
    // as Show Selected References', the group chosen last isn't what it shows, and can take them.
    if (target.kind == GroupKind::AllReferences)
        return m_controller.isTrashActive();
    if (target.kind == GroupKind::Trash)
        return !m_controller.isTrashActive();
    return !m_controller.isCurrentShown() || target.id != m_controller.currentGroup().id;
}

bool GroupDragAndDrop::Drop(const QMimeData& data, const GroupInfo& target)
{
    // handleDropRecords() and the dereferences below rely on this check having found a source, a
    // group or a set in the data.
    switch (effectOf(data, target)) {
    case Effect::AddRecords: return handleDropRecords(*ClipSource::GetRecordListSource(data), target);
    case Effect::MoveGroup: return m_controller.fileGroup(ClipSource::GetGroup(data)->group, target.setId);
    case Effect::MoveSet:
        return m_controller.user().performGroupSetDrop(ClipSource::GetGroupSet(data)->groupSet, target.setId);
    case Effect::None: break;
    }
    return false;
}

bool GroupDragAndDrop::handleDropRecords(DatabaseKey source, const GroupInfo& target)
{
    const ILibraryWindow* window = QMDocumentController::shared().documentForDatabase(source);
    const bool isForeign = window != &m_controller.library();
    // The drag names only the source database; the records are whatever its window has selected at
    // the moment of the drop.
    CBasePtr<IRecordList> records = window->GetSelectedRecordList();
    if (isForeign) {
        CBasePtr<IRecordList> copies;
        // A group holds records of its own library, so the copies take the place of the originals
        // from here on. If copying fails, the error is reported and the group is left alone.
        if (!ReportOnError(m_controller.activeDatabase()->CopyRecords(
                *records, Quillmark::CreateProgressCallback().get(), copies)))
            return false;
        records = copies;
    } else if (m_controller.isTrashActive()) {
        // Records must leave the Trash before they can join a group. The message brings the
        // restored list back in its own field, and that list is used below.
        RestoreFromTrash restore{.records = records};
        if (!m_controller.messages().Send(restore))
            return false;
        records = restore.restored;
    }

    const bool added = m_controller.addToGroup(target, *records);
    const GroupInfo current = m_controller.currentGroup();
    // Copies are new to this library, so the list is shown again if it is one they belong in, and
    // they are selected there. Under any other group the view stays as it is.
    if (isForeign && (current.kind == GroupKind::AllReferences || current.id == target.id)) {
        m_controller.displayCurrentGroup();
        m_controller.library().selectRecords(*records);
    }
    return added;
}
