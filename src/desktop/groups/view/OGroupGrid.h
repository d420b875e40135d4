#pragma once

#include "desktop/groups/sets/GroupRow.h"

#include <QAbstractItemModel>

class CGroupController;

// The rows of the groups pane: at the top level the automatic groups and the sets' headings, below each
// heading its groups. It holds ids only, and asks the sets for the rest. It belongs to the controller.
class OGroupGrid : public QAbstractItemModel {
public:
    enum Role {
        CountRole = Qt::UserRole, // Empty for a row without a badge.
        IsHeadingRole,
        NamesRole, // A QStringList of the name, then the other names that the row's place must show whole.
        CountBoundRole, // No less than the count may ever be; empty where that isn't known without counting.
    };

    explicit OGroupGrid(CGroupController& controller);

    GroupRow rowAt(const QModelIndex& index) const;
    // Invalid when the pane doesn't have the row.
    QModelIndex indexOf(const GroupInfo& row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TopRow {
        std::string setId;
        std::string id;
        std::vector<std::string> children;

        bool operator==(const TopRow&) const = default;
    };

    // With the ids alone.
    GroupInfo addressOf(const QModelIndex& index) const;
    std::vector<TopRow> listRows() const;
    void reload();
    QVariant countOf(const GroupInfo& row) const;
    QVariant countBoundOf(const GroupInfo& row) const;

    CGroupController& m_controller;
    std::vector<TopRow> m_rows;
};
