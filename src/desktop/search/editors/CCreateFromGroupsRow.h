#pragma once

#include "desktop/search/rows/CSearchCriteriaRow.h"
#include "desktop/shell/groups/GroupInfo.h"

// One term of a combined group: a pop-up of the plain and smart groups, under the names of their sets.
class CCreateFromGroupsRow : public CSearchCriteriaRow {
    Q_OBJECT

public:
    explicit CCreateFromGroupsRow(const std::vector<GroupSetInfo>& sets);

    // Empty when none is chosen.
    std::string groupId() const;
    // A group that isn't offered gets an item in this row, titled `name`.
    void selectGroup(const std::string& id, const QString& name);

private:
    void addHeading(const QString& title, bool bold);

    QComboBox* m_groups;
};
