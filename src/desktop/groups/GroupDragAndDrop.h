#pragma once

#include "desktop/shell/groups/GroupInfo.h"
#include "services/RecordId.h"

#include <memory>

class CGroupController;
class QMimeData;

// What can be dragged in the groups pane and what a drop there does: references onto a group, a group into
// another set, a set to another place.
class GroupDragAndDrop {
public:
    enum class Effect {
        None,
        AddRecords, // To the row.
        MoveGroup,  // Into the row's set.
        MoveSet,    // To below the row's set.
    };

    explicit GroupDragAndDrop(CGroupController& controller) : m_controller(controller) {}

    // Null for a row that stays where it is.
    std::unique_ptr<QMimeData> Drag(const GroupInfo& row) const;
    // Changes nothing.
    Effect effectOf(const QMimeData& data, const GroupInfo& target) const;
    bool Drop(const QMimeData& data, const GroupInfo& target);

private:
    OVServices::DatabaseKey libraryKey() const;
    bool acceptsRecords(OVServices::DatabaseKey source, const GroupInfo& target) const;
    // Whether the next set shown is one that stays where it is.
    bool isAboveFixedSet(std::string_view setId) const;
    bool handleDropRecords(OVServices::DatabaseKey source, const GroupInfo& target);

    CGroupController& m_controller;
};
