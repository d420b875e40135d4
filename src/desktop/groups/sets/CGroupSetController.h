#pragma once

#include "desktop/groups/sets/GroupRow.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "widgets/commands/CommandActions.h"

class CGroupController;

// One part of the groups pane: a heading and the rows below it. To add one from another feature, derive from
// CStandardGroupSet and hand it to CGroupController::RegisterSet.
//
// A row is named by its id, and the heading by the set's. Callers pass only ids that the set contains. What
// fails is reported here. After a change the set needn't relist or redraw: the controller does, on hearing
// from the engine or through CGroupController::refreshAll.
class CGroupSetController {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    CGroupSetController(CGroupController& controller, std::string_view setId)
        : m_controller(controller), m_setId(setId)
    {
    }
    virtual ~CGroupSetController() = default;

    const std::string& GetSetId() const { return m_setId; }
    // Without a heading, the rows stand at the top level.
    virtual bool hasHeading() const { return true; }
    virtual bool isShownIn(DisplayMode mode) const { return mode != DisplayMode::Online; }
    // The database that the window is to work on in that mode, if this set supplies it.
    virtual CBasePtr<OVServices::IDatabase> getAlternateDatabase(DisplayMode) { return nullptr; }

    // Lists the rows afresh, for the controller's present mode and order.
    virtual void RefreshSet() = 0;
    // The members of some group may have changed. True when the rows must be listed afresh because of it.
    virtual bool OnMembersChanged() = 0;
    // The rows below the heading, in their order.
    virtual const std::vector<std::string>& items() const = 0;
    bool contains(std::string_view id) const { return id == m_setId ? hasHeading() : hasItem(id); }

    virtual GroupRow describe(std::string_view id) const = 0;
    // The number for the row's badge. It is asked for at every paint.
    virtual std::optional<int> GetCount(std::string_view id) const = 0;
    // No less than GetCount may ever answer for the row, where that is known without counting: the pane's
    // width keeps room for so many figures. None where it isn't.
    virtual std::optional<int> GetCountBound(std::string_view) const { return std::nullopt; }
    // The caller's own list; null for a row without records.
    virtual RecordList GetRecords(std::string_view id) const = 0;
    virtual std::wstring GetStatusMessage(std::string_view id) const = 0;
    virtual MenuTable GetDynamicMenu(std::string_view id) const = 0;

    // A click on a row of the kind Action.
    virtual void Click(std::string_view) {}
    virtual bool AcceptRecords(std::string_view id, const OVServices::IRecordList& records) = 0;
    virtual bool RemoveRecords(std::string_view id, const OVServices::IRecordList& records) = 0;
    virtual bool RenameGroup(std::string_view id, const std::wstring& name) = 0;
    // Deletes it from the library.
    virtual bool RemoveGroup(std::string_view id) = 0;

protected:
    CGroupController& controller() const { return m_controller; }
    // Every row asks it, at every paint and for the pane's width: a set of many rows answers quicker.
    virtual bool hasItem(std::string_view id) const
    {
        return std::ranges::find(items(), id) != items().end();
    }

private:
    CGroupController& m_controller;
    std::string m_setId;
};
