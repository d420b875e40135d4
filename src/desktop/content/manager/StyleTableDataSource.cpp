/*
 * Table model over the files of one kind. m_allItems holds what was gathered, and m_displayItems
 * the filtered and sorted copy whose positions are the row numbers. Each refresh method only
 * builds a filter and hands it to show(), which keeps it for the next reload. Favourites belong to
 * ContentFiles: mark() writes them there, and readFavorites() takes them back when
 * favoritesChanged arrives.
 */
#include "desktop/content/manager/StyleTableDataSource.h"

#include "foundation/strings/LocalString.h"

StyleTableDataSource::StyleTableDataSource(ContentFiles& files, QObject* parent)
    : QAbstractTableModel(parent), m_files(files), m_allItems(files.gather())
{
    readFavorites();
    refreshWithAll();
    connect(&files, &ContentFiles::favoritesChanged, this, &StyleTableDataSource::readFavorites);
    connect(&files, &ContentFiles::filesChanged, this, [this] {
        m_allItems = m_files.gather();
        // Applies the last filter to the new files, so a reload doesn't undo a search. The
        // argument is a copy, which show() can move back into m_filter.
        show(m_filter);
    });
}

void StyleTableDataSource::refreshWithAll()
{
    show([](const ContentFileInfo&) { return true; });
}

void StyleTableDataSource::refreshWithCategory(const QString& category)
{
    show([category](const ContentFileInfo& item) { return item.category == category; });
}

void StyleTableDataSource::refreshWithName(const QString& text)
{
    show([text](const ContentFileInfo& item) { return item.name.contains(text, Qt::CaseInsensitive); });
}

void StyleTableDataSource::refreshWithFavorites()
{
    // Looks at m_favorites when the filter runs, not when it is made. A row unmarked in this view
    // therefore stays until the next show().
    show([this](const ContentFileInfo& item) { return m_favorites.contains(item.name); });
}

void StyleTableDataSource::refreshWithIndexSet(const QStringList& names)
{
    // Keeps names instead of row numbers, since rows change with every sort and reload.
    show([kept = QSet(names.begin(), names.end())](const ContentFileInfo& item) {
        return kept.contains(item.name);
    });
}

void StyleTableDataSource::refreshExcludingIndexSet(const QStringList& names)
{
    // Turns the current view into a fixed list of names. With A, B and C shown, hiding B leaves a
    // filter for A and C, so a file D that is added later stays out until another refresh.
    QStringList kept = shownNames();
    kept.removeIf([&](const QString& name) { return names.contains(name); });
    refreshWithIndexSet(kept);
}

QStringList StyleTableDataSource::categories() const
{
    // The set both sorts the categories and drops repeats.
    std::set<QString> categories;
    for (const ContentFileInfo& item : m_allItems) {
        if (!item.category.trimmed().isEmpty())
            categories.insert(item.category);
    }
    return {categories.begin(), categories.end()};
}

int StyleTableDataSource::indexFromName(const QString& name) const
{
    const auto found = std::ranges::find(m_displayItems, name, &ContentFileInfo::name);
    return found == m_displayItems.end() ? -1 : static_cast<int>(found - m_displayItems.begin());
}

int StyleTableDataSource::rowCount(const QModelIndex& parent) const
{
    // Rows of a table have no children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : static_cast<int>(m_displayItems.size());
}

int StyleTableDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StyleTableDataSource::data(const QModelIndex& index, int role) const
{
    const ContentFileInfo& item = itemAt(index.row());
    if (role == Qt::ToolTipRole)
        return item.fullPath.qstring();
    // This column has a check box and no text.
    if (index.column() == FavoriteColumn)
        return role == Qt::CheckStateRole
                   ? QVariant(m_favorites.contains(item.name) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    if (role == Qt::DisplayRole)
        return index.column() == NameColumn ? item.name : item.category;
    return {};
}

bool StyleTableDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // No dataChanged here: readFavorites() emits it once the new list is announced.
    if (role == Qt::CheckStateRole)
        mark({itemAt(index.row()).name}, value.toInt() == Qt::Checked);
    return role == Qt::CheckStateRole;
}

Qt::ItemFlags StyleTableDataSource::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) |
           (index.column() == FavoriteColumn ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

QVariant StyleTableDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const char* titles[] = {"Favorite", "Name", m_files.traits().categoryTitle};
    return qLocalString(titles[section]);
}

void StyleTableDataSource::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    // Rows move, and a reset tells views to drop the indexes and selection they hold.
    beginResetModel();
    sortDisplayItems();
    endResetModel();
}

void StyleTableDataSource::show(Filter filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    m_displayItems.clear();
    std::ranges::copy_if(m_allItems, std::back_inserter(m_displayItems), m_filter);
    sortDisplayItems();
    endResetModel();
}

void StyleTableDataSource::sortDisplayItems()
{
    // Parts that don't belong to the sorted column are equal for all rows, so the name decides. By
    // category, "Nature" in "Science" has the key (false, "science", "nature"). By favourite,
    // false comes before true, so ascending order puts marked files last.
    const auto key = [this](const ContentFileInfo& item) {
        return std::tuple(m_sortColumn == FavoriteColumn && m_favorites.contains(item.name),
                          m_sortColumn == CategoryColumn ? item.category.toCaseFolded() : QString(),
                          item.name.toCaseFolded());
    };
    std::ranges::sort(m_displayItems, {}, key);
    // Reverses ties too: descending by category also runs the names within one category from Z to
    // A.
    if (m_sortOrder == Qt::DescendingOrder)
        std::ranges::reverse(m_displayItems);
}

void StyleTableDataSource::readFavorites()
{
    const QStringList names = m_files.getFavorites();
    m_favorites = QSet(names.begin(), names.end());
    // Without rows there is no valid last index to name. The rows are only repainted, not filtered
    // or sorted again.
    if (rowCount() > 0)
        emit dataChanged(index(0, FavoriteColumn), index(rowCount() - 1, FavoriteColumn));
}

void StyleTableDataSource::mark(const QStringList& names, bool favorite)
{
    QStringList favorites = m_files.getFavorites();
    // Taking the names out first avoids duplicates. With favourites A and B, marking B and C
    // leaves A, then gives A, B, C; unmarking them gives A.
    favorites.removeIf([&](const QString& name) { return names.contains(name); });
    m_files.setFavorites(favorite ? favorites + names : favorites);
}

QStringList StyleTableDataSource::shownNames() const
{
    QStringList names;
    for (const ContentFileInfo& item : m_displayItems)
        names << item.name;
    return names;
}
