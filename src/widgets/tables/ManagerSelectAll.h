#pragma once

#include "widgets/tables/QMKeyFriendlyTable.h"

// A list whose Select All command becomes Unselect All once every row is selected.
class ManagerSelectAll : public QMKeyFriendlyTable {
public:
    explicit ManagerSelectAll(QWidget* parent = nullptr);

    // True for an empty list.
    bool allRowsSelected() const;
};
