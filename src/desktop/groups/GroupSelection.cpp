/*
 * Keeps track of the selected row and has the window show its records. A choice passes from
 * Click() through showOneGroup() to setCurrent(), and then out as signals and messages.
 * m_displayed remembers which records the window was given, so that later changes can be appended,
 * or compared and shown again only when needed. After the sets are listed afresh, follow() finds
 * the row again by its id, or picks a successor from the position last noted.
 */
#include "desktop/groups/GroupSelection.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"
#include "desktop/groups/sets/CAutoGroupSet.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"

namespace {

GroupInfo allReferences()
{
    return {GroupKind::AllReferences, kAllReferencesId, std::string(kAutoSetId),
            NameOfKind(GroupKind::AllReferences)};
}

} // namespace

GroupSelection::GroupSelection(CGroupController& controller)
    : m_controller(controller), m_current(allReferences())
{
}

bool GroupSelection::Click(const GroupInfo& clickedRow)
{
    const GroupInfo row =
        clickedRow; // A listener may change the pane, and with it what the caller refers to.
    emit m_controller.commitPendingEdit();
    CGroupSetController* set = m_controller.setOf(row);
    if (!set || !set->isShownIn(m_controller.getMode()))
        return false;
    if (row.kind == GroupKind::Action) {
        // An action row does something but can't be selected, so the current row stays.
        set->Click(row.id);
        return false;
    }

    // Listeners can veto here, before anything has changed. GroupWillChange goes out only after
    // that, when the choice is certain.
    GroupMayChange question{.group = row};
    m_controller.messages().Send(question);
    if (question.held)
        return false;
    m_controller.messages().Send(GroupWillChange{.group = row});
    showOneGroup(row, true);
    // Listeners run during the display and may select something else, so the result is read from
    // the current row.
    return m_current.id == row.id;
}

void GroupSelection::showOneGroup(const GroupInfo& row, bool clicked)
{
    if (!m_controller.setOf(row))
        return;
    setCurrent(m_controller.describe(row));
    // Opens the set so that the selected group can be seen. A heading is visible anyway, and its
    // set stays folded if it was.
    if (m_current.kind != GroupKind::GroupSet)
        m_controller.setCollapsed(m_current.setId, false);
    // Sent after m_current is set, so that listeners who ask for the current group get the new
    // one.
    emit m_controller.currentChanged();
    sendDisplayCurrentGroup();
    m_controller.messages().Send(ActiveGroupChanged{.group = m_current, .clicked = clicked});
    m_controller.messages().Send(GroupStatusChanged{});
    CommandRouter::shared().invalidate();
}

void GroupSelection::showAllReferences()
{
    showOneGroup(allReferences());
}

void GroupSelection::replaceCurrent(const GroupInfo& row)
{
    if (m_controller.isCurrentShown())
        return showOneGroup(row);
    if (!m_controller.setOf(row))
        return;
    setCurrent(m_controller.describe(row));
    emit m_controller.currentChanged();
    m_controller.messages().Send(ActiveGroupChanged{.group = m_current});
    m_controller.messages().Send(GroupStatusChanged{});
    CommandRouter::shared().invalidate();
}

void GroupSelection::setCurrent(const GroupInfo& row)
{
    m_current = row;
    const auto& items = m_controller.setOf(row)->items();
    // An id that isn't among the items gives their count, one past the last; successor() brings it
    // back into range.
    m_position = static_cast<int>(std::ranges::find(items, row.id) - items.begin());
    m_controller.rules().prefer(row.id);
}

void GroupSelection::sendDisplayCurrentGroup(RecordSelection selection)
{
    const CGroupSetController* set = m_controller.setOf(m_current);
    const bool showsAll = m_current.kind == GroupKind::AllReferences;
    // Null both for All References and when the set or its records are missing. Only the first is
    // sent on, with null records; in the other cases the window keeps its list.
    m_displayed = set && !showsAll ? set->GetRecords(m_current.id) : nullptr;
    if (m_displayed || showsAll) {
        m_controller.messages().Send(
            DisplayGroup{.records = m_displayed ? m_displayed->Copy() : nullptr, .selection = selection});
    }
}

void GroupSelection::sendAppendGroup(const OVServices::IRecordList& records)
{
    if (!m_displayed)
        return;
    // Added to m_displayed as well, or redisplayIfChanged() would take these records for a change
    // and show the whole list again.
    ThrowOnError(m_displayed->AddRecords(records));
    m_controller.messages().Send(AppendRecords{.records = records.Copy()});
}

void GroupSelection::follow()
{
    if (m_current.kind == GroupKind::AllReferences)
        return;
    // If the row's set no longer has it, it may have moved to another, so it is looked up by id
    // among all rows.
    const auto row =
        m_controller.setOf(m_current) ? m_controller.describe(m_current) : m_controller.findRow(m_current.id);
    const CGroupSetController* set = row ? m_controller.setOf(*row) : nullptr;
    if (!set || !set->isShownIn(m_controller.getMode()))
        return replaceCurrent(successor());
    if (row->kind != GroupKind::GroupSet && m_controller.sets().isCollapsed(row->setId))
        return replaceCurrent(allReferences()); // It has been moved out of sight.

    // Compared before setCurrent() overwrites the old row. setCurrent() runs either way, since the
    // position may have shifted though the row is the same.
    const bool changed = *row != m_current;
    setCurrent(*row);
    if (changed) {
        emit m_controller.currentChanged();
        m_controller.messages().Send(ActiveGroupChanged{.group = m_current});
    }
}

GroupInfo GroupSelection::successor() const
{
    const CGroupSetController* set = m_controller.sets().find(m_current.setId);
    if (!set || !set->isShownIn(m_controller.getMode()))
        return allReferences();
    const auto& items = set->items();
    // Starts at the row now in the old place and goes up past action rows. If B goes from A, B, C,
    // its position 1 now holds C; if C goes, position 2 is cut to 1, which is B. An empty set
    // starts at -1 and falls through to its heading.
    for (int position = std::min<int>(m_position, std::ssize(items) - 1); position >= 0; --position) {
        if (const GroupRow row = set->describe(items[position]); row.kind != GroupKind::Action)
            return row;
    }
    return set->describe(set->GetSetId());
}

void GroupSelection::followMode(bool databaseChanged)
{
    const CGroupSetController* set = m_controller.setOf(m_current);
    if (!set || !set->isShownIn(m_controller.getMode()))
        showAllReferences();
    else if (databaseChanged)
        showOneGroup(m_current);
}

void GroupSelection::redisplayIfChanged()
{
    const CGroupSetController* set = m_controller.setOf(m_current);
    const auto records = m_displayed && set ? set->GetRecords(m_current.id) : nullptr;
    if (!records)
        return;
    // Shown {1, 2, 3}: if the group now has {1, 2, 4}, record 4 is new and the list is given
    // again. With {1, 3} nothing is new but there are fewer, so the window keeps its row. The same
    // records cause no display.
    if (records->Difference(*m_displayed)->GetCount() > 0)
        sendDisplayCurrentGroup(RecordSelection::Given);
    else if (records->GetCount() < m_displayed->GetCount())
        sendDisplayCurrentGroup(RecordSelection::SameRow);
}

void GroupSelection::noteDeleted(std::span<const RecordId> records)
{
    // Keeps m_displayed in step with the window; otherwise redisplayIfChanged() would find fewer
    // records and show the list once more.
    if (m_displayed && !records.empty())
        ThrowOnError(m_displayed->RemoveRecords(*GetDatabaseService()->CreateRecordList(records)));
}
