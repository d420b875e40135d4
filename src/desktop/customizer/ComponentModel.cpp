/*
 * Shows the customizer's rules as a tree of two levels, groups and their members, with check
 * boxes. Only the list of groups is kept here; names, members and states are asked of m_rules each
 * time. A change made in setData() goes down from a group to its members, or up from a member to
 * its group, and showChanges() then repaints the whole tree.
 */
#include "desktop/customizer/ComponentModel.h"

#include "foundation/strings/LocalString.h"

#include <algorithm>

namespace Customizer {

ComponentModel::ComponentModel(qcRules& rules, QObject* parent)
    : QAbstractItemModel(parent), m_rules(rules), m_groups(rules.getRootItemChildren())
{
}

// Searches every group's members, as no link from member to group is kept. An item that is in no
// group gives -1.
int ComponentModel::groupOf(int member) const
{
    for (const int group : m_groups) {
        const std::vector<int> members = m_rules.getItemChildren(group);
        if (std::ranges::find(members, member) != members.end())
            return group;
    }
    return -1;
}

// Sums up the members, leaving out unavailable ones. Installed, unavailable, installed gives
// kInstalled; installed and not installed gives kMixed; a group with no available member is itself
// kUnavailable.
int ComponentModel::determineState(int group) const
{
    std::optional<int> shown;
    for (const int member : m_rules.getItemChildren(group)) {
        const int state = m_rules.getItemState(member);
        if (state == kUnavailable)
            continue;
        if (shown && *shown != state)
            return kMixed;
        shown = state;
    }
    return shown.value_or(kUnavailable);
}

void ComponentModel::refresh()
{
    // A group with a method of its own, or without members, keeps the state the rules hold for it.
    for (const int group : m_groups)
        if (!m_rules.getItemMethod(group) && !m_rules.getItemChildren(group).empty())
            m_rules.setInitialItemState(group, determineState(group));
    showChanges();
}

void ComponentModel::showChanges()
{
    const int groups = rowCount();
    // An empty tree has no last row, so the range below would be made of invalid indexes.
    if (groups == 0)
        return;
    emit dataChanged(index(0, 0), index(groups - 1, ColumnCount - 1));
    // The corners of a dataChanged range must share a parent, so each group's members need a
    // signal of their own.
    for (int row = 0; row < groups; ++row)
        if (const QModelIndex group = index(row, 0); rowCount(group) > 0)
            emit dataChanged(index(0, 0, group), index(rowCount(group) - 1, ColumnCount - 1, group));
}

QModelIndex ComponentModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // The internal id is the item number plus one, so item 0 gets id 1 and differs from an invalid
    // index, whose id is 0.
    if (!parent.isValid())
        return row < static_cast<int>(m_groups.size()) ? createIndex(row, column, quintptr(m_groups[row] + 1))
                                                       : QModelIndex();
    const std::vector<int> members = m_rules.getItemChildren(itemOf(parent));
    return row < static_cast<int>(members.size()) ? createIndex(row, column, quintptr(members[row] + 1))
                                                  : QModelIndex();
}

QModelIndex ComponentModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || m_rules.isGroup(itemOf(child)))
        return {};
    const int group = groupOf(itemOf(child));
    // For a group of -1 this is one past the end, and the next line then returns an invalid index
    // without using it.
    const auto row = std::ranges::find(m_groups, group) - m_groups.begin();
    return group < 0 ? QModelIndex() : createIndex(static_cast<int>(row), 0, quintptr(group + 1));
}

int ComponentModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    // By Qt's convention only the first column has children, which matches the column 0 that
    // parent() returns.
    if (parent.column() != 0 || !m_rules.isGroup(itemOf(parent)))
        return 0;
    return static_cast<int>(m_rules.getItemChildren(itemOf(parent)).size());
}

QVariant ComponentModel::data(const QModelIndex& index, int role) const
{
    const int item = itemOf(index);
    // The description is also its own tooltip, so text cut off by a narrow column can still be
    // read.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() != Component))
        return index.column() == Component ? m_rules.getItemName(item).value_or(QString())
                                           : m_rules.getItemDesc(item).value_or(QString()).trimmed();
    if (role == Qt::CheckStateRole && index.column() == Component) {
        switch (m_rules.getItemState(item)) {
        case kInstalled: return Qt::Checked;
        case kMixed: return Qt::PartiallyChecked;
        default: return Qt::Unchecked;
        }
    }
    return {};
}

Qt::ItemFlags ComponentModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without flags the row is greyed out and can't be selected or checked.
    if (m_rules.getItemState(itemOf(index)) == kUnavailable)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Component)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ComponentModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int item = itemOf(index);
    if (role != Qt::CheckStateRole || m_rules.getItemState(item) == kUnavailable)
        return false;
    // Anything but unchecked counts as a wish to install, a partial check included.
    const int state = value.value<Qt::CheckState>() == Qt::Unchecked ? kNotInstalled : kInstalled;
    m_rules.setItemState(item, state);
    if (m_rules.isGroup(item)) {
        // Unavailable members are passed over, so checking a group can't install them.
        for (const int member : m_rules.getItemChildren(item))
            if (m_rules.getItemState(member) != kUnavailable)
                m_rules.setItemState(member, state);
    } else if (const int group = groupOf(item); group >= 0) {
        // The group follows its members: with two installed, clearing one makes it kMixed, and
        // clearing the other kNotInstalled.
        m_rules.setItemState(group, determineState(group));
    }
    // One click can alter a group and several members, so more than this index is repainted.
    showChanges();
    return true;
}

QVariant ComponentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == Component ? qLocalString("Component") : qLocalString("Description");
}

} // namespace Customizer
