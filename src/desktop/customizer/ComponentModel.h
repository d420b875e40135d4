#pragma once

#include "desktop/customizer/qcRules.h"

#include <QAbstractItemModel>

namespace Customizer {

// The components as a tree of groups and their members, each with a check box: checked when installed or
// chosen, unchecked, disabled when not available, partly checked for a group whose members differ. Ticking
// a group ticks its members that are available; ticking a member sets its group to what its members show.
class ComponentModel : public QAbstractItemModel {
public:
    enum Column { Component, Info, ColumnCount };

    explicit ComponentModel(qcRules& rules, QObject* parent = nullptr);

    // The state a group shows for its available members: theirs when they agree, else mixed.
    int determineState(int group) const;
    // After the check: groups take their members' state.
    void refresh();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex&) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr quintptr kRoot = 0;
    int itemOf(const QModelIndex& index) const { return static_cast<int>(index.internalId()) - 1; }
    int groupOf(int member) const;
    void showChanges();

    qcRules& m_rules;
    std::vector<int> m_groups;
};

} // namespace Customizer
