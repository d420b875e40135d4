#pragma once

#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/library/WindowMessages.h"

class CGroupController;

// The selected row of the groups pane, kept by its id, and the showing of its records in the window.
class GroupSelection {
public:
    explicit GroupSelection(CGroupController& controller);

    const GroupInfo& current() const { return m_current; }

    // The user's choice of a row, which a listener may hold back. True when the row is selected afterwards.
    bool Click(const GroupInfo& row);
    // Selects the row, opening its set if need be, and shows its records.
    void showOneGroup(const GroupInfo& row, bool clicked = false);
    void showAllReferences();
    // In place of the current row, which has gone or has been folded away. While the window shows a list that
    // is no group's, as Show Selected References', the row is only chosen, and the list stays.
    void replaceCurrent(const GroupInfo& row);
    void sendDisplayCurrentGroup(RecordSelection selection = RecordSelection::Given);
    // For records that have just joined the selected group: they come last, and the list keeps its place.
    void sendAppendGroup(const OVServices::IRecordList& records);

    // After the sets have been listed afresh: goes after the row if it has moved, to a neighbour if it has
    // gone.
    void follow();
    void followMode(bool databaseChanged);
    // Shows the row's records again if they are no longer those that the window was given.
    void redisplayIfChanged();
    // The window drops deleted records by itself.
    void noteDeleted(std::span<const RecordId> records);
    // Nothing is shown again by itself until the next display.
    void forgetDisplayed() { m_displayed = nullptr; }

private:
    void setCurrent(const GroupInfo& row);
    // What to select in place of the current row, which has gone.
    GroupInfo successor() const;

    CGroupController& m_controller;
    GroupInfo m_current;
    int m_position = 0;                            // Of the row within its set.
    CBasePtr<OVServices::IRecordList> m_displayed; // Null for All References.
};
