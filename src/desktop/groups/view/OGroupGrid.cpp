/*
 * Flattens the controller's shown sets into m_rows, a snapshot of ids that gives the tree its
 * shape. An index is only a position in that snapshot: addressOf() turns it into a set id and a
 * row id, and indexOf() goes the other way. Names, icons and counts are fetched through those ids
 * at each call to data(), so they are never stale here. The snapshot changes only in reload(),
 * which carries the persistent indexes over by id.
 */
#include "desktop/groups/view/OGroupGrid.h"

#include "desktop/groups/CGroupController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"

#include <QMimeDatabase>

namespace {

// An index's internal id is its parent's row plus one.
constexpr quintptr kTopLevel = 0;

// A file type is looked up by a made-up name, so "pdf" becomes "file.pdf"; MatchExtension judges
// the name alone, and no such file has to exist. The row's own icon is the fallback where the
// theme lacks one for the type.
QIcon iconOf(const GroupRow& row)
{
    const QIcon own = row.icon.empty() ? QIcon() : LoadIcon(row.icon);
    if (row.fileType.empty())
        return own;
    const QString file = "file." + ToQString(row.fileType);
    return QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).iconName(),
                            own);
}

} // namespace

// listRows() reads m_controller, so that member must stay declared before m_rows.
OGroupGrid::OGroupGrid(CGroupController& controller)
    : QAbstractItemModel(&controller), m_controller(controller), m_rows(listRows())
{
    connect(&controller, &CGroupController::rowsChanged, this, &OGroupGrid::reload);
}

std::vector<OGroupGrid::TopRow> OGroupGrid::listRows() const
{
    std::vector<TopRow> rows;
    for (const CGroupSetController* set : m_controller.shownSets()) {
        if (set->hasHeading()) {
            // A heading carries its set's id as its own id too, which is how IsHeadingRole and
            // countOf() recognize it.
            rows.push_back({set->GetSetId(), set->GetSetId(), set->items()});
            continue;
        }
        for (const std::string& id : set->items())
            rows.push_back({set->GetSetId(), id});
    }
    return rows;
}

// Not a reset, which would lose the scroll position and a name that is being typed.
void OGroupGrid::reload()
{
    std::vector<TopRow> rows = listRows();
    if (rows == m_rows)
        return;
    // Must come before the persistent indexes are read, as views may create some in answer to this
    // signal.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<GroupInfo> addresses;
    // Addresses are resolved against the old rows, so this has to finish before m_rows is
    // replaced.
    for (const QModelIndex& index : before)
        addresses.push_back(addressOf(index));
    m_rows = std::move(rows);
    QModelIndexList after;
    // A row that is gone yields an invalid index, which keeps both lists the same length and drops
    // the persistent index.
    for (const GroupInfo& address : addresses)
        after.push_back(indexOf(address));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

GroupInfo OGroupGrid::addressOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return {GroupKind::Action, {}};
    const bool isTop = index.internalId() == kTopLevel;
    // With internal id 3 and row 1, this is the top row 2 and its child 1.
    const TopRow& top = m_rows.at(isTop ? index.row() : index.internalId() - 1);
    return {.id = isTop ? top.id : top.children.at(index.row()), .setId = top.setId};
}

GroupRow OGroupGrid::rowAt(const QModelIndex& index) const
{
    return m_controller.describe(addressOf(index));
}

QModelIndex OGroupGrid::indexOf(const GroupInfo& row) const
{
    for (int top = 0; top < std::ssize(m_rows); ++top) {
        const auto& [setId, id, children] = m_rows[top];
        // A set without a heading has several top rows with the same set id, so the search goes on
        // past a row whose id differs.
        if (setId != row.setId)
            continue;
        if (id == row.id)
            return createIndex(top, 0, kTopLevel);
        if (const auto child = std::ranges::find(children, row.id); child != children.end())
            return createIndex(static_cast<int>(child - children.begin()), 0, top + 1);
    }
    return {};
}

QModelIndex OGroupGrid::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() checks against rowCount() and columnCount(), so out-of-range positions never
    // become indexes.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, parent.isValid() ? parent.row() + 1 : kTopLevel);
}

QModelIndex OGroupGrid::parent(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kTopLevel)
        return {};
    return createIndex(static_cast<int>(index.internalId() - 1), 0, kTopLevel);
}

int OGroupGrid::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_rows.size());
    // Children have no rows of their own, which ends the tree at two levels.
    return parent.internalId() == kTopLevel ? static_cast<int>(m_rows.at(parent.row()).children.size()) : 0;
}

// An open set's groups speak for themselves.
QVariant OGroupGrid::countOf(const GroupInfo& row) const
{
    const CGroupSetController* set = m_controller.setOf(row);
    if (!set || (row.id == row.setId && !m_controller.sets().isCollapsed(row.setId)))
        return {};
    // An unknown count and a zero both leave the row without a badge.
    const int count = set->GetCount(row.id).value_or(0);
    return count > 0 ? count : QVariant();
}

QVariant OGroupGrid::countBoundOf(const GroupInfo& row) const
{
    const CGroupSetController* set = m_controller.setOf(row);
    const std::optional<int> bound = set ? set->GetCountBound(row.id) : std::nullopt;
    // Unlike a count, a bound of zero is passed on; only an unknown one is empty.
    return bound ? *bound : QVariant();
}

QVariant OGroupGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return ToQString(rowAt(index).name);
    case Qt::DecorationRole: return iconOf(rowAt(index));
    case CountRole: return countOf(addressOf(index));
    case CountBoundRole: return countBoundOf(addressOf(index));
    case IsHeadingRole: return addressOf(index).id == addressOf(index).setId;
    case NamesRole: {
        const GroupRow row = rowAt(index);
        QStringList names{ToQString(row.name)};
        for (const std::wstring& name : row.otherNames)
            names.append(ToQString(name));
        return names;
    }
    default: return {};
    }
}

bool OGroupGrid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Stays false if the renaming fails, so the view is then told of no change.
    bool renamed = false;
    if (role == Qt::EditRole)
        RunReportingFailures(
            [&] { renamed = m_controller.renameGroup(rowAt(index), value.toString().toStdWString()); });
    if (renamed)
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return renamed;
}

Qt::ItemFlags OGroupGrid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const GroupRow row = rowAt(index);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // An action row stays enabled though it can't be selected, so the keyboard can still reach it.
    flags.setFlag(Qt::ItemIsSelectable, row.kind != GroupKind::Action);
    flags.setFlag(Qt::ItemIsEditable, row.renamable && m_controller.isEditingAllowed());
    return flags;
}
