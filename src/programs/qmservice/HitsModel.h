#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

// The hits of a find in the desktop application, each row asked for when it is first shown.
class HitsModel : public QAbstractTableModel {
public:
    struct Row {
        QString author, year, title, library;
    };
    using Fetch = std::function<std::optional<Row>(int row)>;

    HitsModel(int count, Fetch fetch, QObject* parent);

    // After the hits have been put in another order.
    void forgetRows();
    // Asks at once; empty when the desktop application couldn't give it.
    Row row(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Asking waits for the reply and serves events meanwhile, which mustn't happen while a view paints.
    void fetchWanted();

    int m_count;
    Fetch m_fetch;
    mutable std::vector<std::optional<Row>> m_rows;
    mutable std::vector<int> m_wanted;
};
