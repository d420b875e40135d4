#pragma once

#include "desktop/content/files/ContentFiles.h"

#include <QAbstractTableModel>
#include <QSet>

// The rows of a content manager or picker: the files of one kind, narrowed and sorted, with their
// favourite marks.
class StyleTableDataSource : public QAbstractTableModel {
public:
    enum Column { FavoriteColumn, NameColumn, CategoryColumn, ColumnCount };

    StyleTableDataSource(ContentFiles& files, QObject* parent);

    void refreshWithAll();
    void refreshWithCategory(const QString& category);
    void refreshWithName(const QString& text);
    void refreshWithFavorites();
    // Of the rows that are shown, keeps only these, or all but these.
    void refreshWithIndexSet(const QStringList& names);
    void refreshExcludingIndexSet(const QStringList& names);

    int countContentFiles() const { return static_cast<int>(m_allItems.size()); }
    QStringList categories() const;
    const ContentFileInfo& itemAt(int row) const { return m_displayItems.at(row); }
    // -1 when it is not shown.
    int indexFromName(const QString& name) const;

    // These two leave the marks of hidden rows alone.
    void allFavorites() { mark(shownNames(), true); }
    void noneFavorites() { mark(shownNames(), false); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    using Filter = std::function<bool(const ContentFileInfo&)>;

    void show(Filter filter);
    void sortDisplayItems();
    void readFavorites();
    void mark(const QStringList& names, bool favorite);
    QStringList shownNames() const;

    ContentFiles& m_files;
    std::vector<ContentFileInfo> m_allItems;
    std::vector<ContentFileInfo> m_displayItems;
    QSet<QString> m_favorites;
    Filter m_filter;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
