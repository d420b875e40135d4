/*
 * Shows the bibliography's groups as a flat tree in two headed sections and turns clicks, typing
 * and drops into calls on m_controller, which holds the groups. A row knows its group by the index
 * stored under kGroupRole, so after a change to the number or order of groups refreshList()
 * rebuilds the rows. It does so with signals blocked, and callers emit what their listeners need.
 * Names take another path: an edited row raises itemChanged, categoryNameDidChange() writes the
 * text to the group, and closeEditor() then removes a last category that has neither name nor
 * references.
 */
#include "addin/dialogs/categories/QMCategoriesTableViewController.h"

#include "addin/dialogs/records/RecordListModel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/tables/PaletteColours.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>

namespace {

enum Column { kName, kCount };

constexpr char kCategoryMimeType[] = "QuillmarkCategorPasteBoardDataType";
constexpr int kGroupRole = Qt::UserRole;
constexpr int kNone = -1;
constexpr int kRowPadding = 8;
constexpr int kFirstCategory = CBibliographyCategoriesController::kFirstCategory;

constexpr std::pair<const char*, WT::ReferenceHeadingKind> kHeadingStyles[] = {
    {"Use &Title Style", WT::ReferenceHeadingKind::Title},
    {"Use &Category Style", WT::ReferenceHeadingKind::Category},
};

// Gives kNone for no item and for a heading, which carries no index. The isValid() test matters,
// as an absent value would convert to 0, and that is a group.
int groupOf(const QTreeWidgetItem* item)
{
    const QVariant group = item ? item->data(kName, kGroupRole) : QVariant();
    return group.isValid() ? group.toInt() : kNone;
}

// Data that is absent or no number comes out as 0, which dropTarget() refuses as lying below
// kFirstCategory.
int draggedCategory(const QMimeData& data)
{
    return data.data(kCategoryMimeType).toInt();
}

} // namespace

QMCategoriesTableViewController::QMCategoriesTableViewController(CEmbeddedLibraryDatabase& database)
    : m_controller(database)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    // F2 renames a category of the user's, as a double click does; the others take no name.
    setEditTriggers(EditKeyPressed);
    setDragDropMode(DragDrop);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    header()->setSectionResizeMode(kCount, QHeaderView::ResizeToContents);
    refreshList(CBibliographyCategoriesController::kAllReferences);

    connect(this, &QTreeWidget::itemSelectionChanged, this,
            &QMCategoriesTableViewController::selectedGroupChanged);
    connect(this, &QTreeWidget::itemChanged, this, &QMCategoriesTableViewController::categoryNameDidChange);
    // The column clicked is ignored, so a double click on the count opens the name as well.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (groupOf(item) >= kFirstCategory)
            editItem(item, kName);
    });
}

void QMCategoriesTableViewController::refreshList(int selected)
{
    // Without the blocker, filling the rows would raise itemChanged, and categoryNameDidChange()
    // would run for headings and half-built rows.
    const QSignalBlocker quiet(this);
    clear();
    addHeading("ConfigureCategories.ReferenceHeading");
    for (int index = 0; index < kFirstCategory; ++index)
        addGroup(index);
    addHeading("ConfigureCategories.CategoryHeading");
    for (int index = kFirstCategory; index < m_controller.groupCount(); ++index)
        addGroup(index);

    // When the last group has been removed, its old index is one too high and falls back to the
    // new last.
    selected = std::clamp(selected, 0, m_controller.groupCount() - 1);
    // Rows and groups differ by the headings above them. With two automatic groups the rows are
    // heading, 0, 1, heading, 2, so group 1 is row 2 and category 2 is row 4.
    const int headingsAbove = selected < kFirstCategory ? 1 : 2;
    setCurrentItem(topLevelItem(selected + headingsAbove));
}

void QMCategoriesTableViewController::addHeading(std::string_view title)
{
    auto* const item = new PaletteTreeItem(this, {qLocalString(title)}, {.text = QPalette::PlaceholderText});
    QFont bold = font();
    bold.setBold(true);
    item->setFont(kName, bold);
    item->setSizeHint(kName, {0, fontMetrics().height() + 2 * kRowPadding});
    // Without flags a heading can't be selected, so selectedGroup() doesn't meet one.
    item->setFlags(Qt::NoItemFlags);
}

void QMCategoriesTableViewController::addGroup(int index)
{
    const CReferenceGroup& group = m_controller.group(index);
    // The name is escaped for display, and categoryNameDidChange() decodes it again. The count is
    // a snapshot, so a drop of references has to rebuild the list.
    auto* const item = new QTreeWidgetItem(this, {ToQString(EncodeEscapeSequences(group.name)),
                                                  qLocalString("(%d)", group.records->GetCount())});
    item->setData(kName, kGroupRole, index);
    item->setSizeHint(kName, {0, fontMetrics().height() + kRowPadding});
    item->setTextAlignment(kCount, Qt::AlignRight | Qt::AlignVCenter);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (group.isUserDefined)
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    item->setFlags(flags);
}

int QMCategoriesTableViewController::selectedGroup() const
{
    return groupOf(selectedItems().value(0));
}

bool QMCategoriesTableViewController::isCategorySelected() const
{
    return selectedGroup() >= kFirstCategory;
}

CBasePtr<CEmbeddedLibraryRecordSet> QMCategoriesTableViewController::GetSelectedRecordSet() const
{
    return selectedGroup() == kNone ? nullptr : m_controller.group(selectedGroup()).records;
}

void QMCategoriesTableViewController::OnAddCategory()
{
    // An open editor belongs to a row that the rebuild deletes, so its name is taken first. This
    // must also precede the append: closeEditor() would find the new category last and nameless,
    // and remove it.
    endEditing();
    m_controller.OnAppendReferenceGroup();
    refreshList(m_controller.groupCount() - 1);
    emit selectedGroupChanged();
    editItem(currentItem(), kName);
}

void QMCategoriesTableViewController::OnDeleteCategory()
{
    if (!isCategorySelected())
        return;
    const int index = selectedGroup();
    m_controller.OnRemoveReferenceGroup(index);
    // Selects the category that moved up into the freed index, or the new last one.
    refreshList(index);
    emit selectedGroupChanged();
}

void QMCategoriesTableViewController::endEditing()
{
    if (QWidget* const editor =
            state() == EditingState ? indexWidget(currentIndex().siblingAtColumn(kName)) : nullptr) {
        // Committing comes first: it stores the name through itemChanged, and closeEditor() looks
        // at the stored name to decide whether the category stays.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void QMCategoriesTableViewController::categoryNameDidChange(QTreeWidgetItem* item)
{
    std::wstring& name = m_controller.group(groupOf(item)).name;
    // An emptied name is refused and the stored one put back. For a new category that one is empty
    // too, which leaves it for closeEditor() to remove.
    if (item->text(kName).isEmpty())
        item->setText(kName, ToQString(EncodeEscapeSequences(name)));
    else
        name = DecodeEscapeSequences(item->text(kName).toStdWString());
}

// A new category that was left without a name goes again.
void QMCategoriesTableViewController::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    // The hint is dropped so that Tab doesn't open another row's name. The editor closes before
    // the rows are rebuilt under it.
    QTreeWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Looks at the last group alone, as that is where OnAddCategory() expects a new one.
    const int last = m_controller.groupCount() - 1;
    if (last < kFirstCategory || !m_controller.group(last).name.empty() ||
        m_controller.group(last).records->GetCount() > 0)
        return;
    m_controller.OnRemoveReferenceGroup(last);
    refreshList(selectedGroup());
    emit selectedGroupChanged();
}

void QMCategoriesTableViewController::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is that of the group clicked. A heading is none, and can't be selected: its menu would be
    // that of the group that is.
    if (QTreeWidgetItem* const clicked =
            event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : nullptr) {
        if (groupOf(clicked) == kNone)
            return;
        setCurrentItem(clicked);
    }
    if (selectedGroup() == kNone)
        return;
    CReferenceGroup& group = m_controller.group(selectedGroup());
    QMenu menu(this);
    menu.addAction(qLocalString("&Add Category"), this, &QMCategoriesTableViewController::OnAddCategory);
    QList<QAction*> ofCategory = {
        menu.addAction(qLocalString("&Rename Category"), this, [this] { editItem(currentItem(), kName); }),
        menu.addAction(qLocalString("&Delete Category"), this,
                       &QMCategoriesTableViewController::OnDeleteCategory),
    };
    menu.addSeparator();
    for (const auto& [title, kind] : kHeadingStyles) {
        // exec() returns only after the menu has closed, so the captured reference is still in
        // scope when the action runs. The tree doesn't show the style, so no refresh follows.
        ofCategory.append(menu.addAction(qLocalString(title), this, [&group, kind] { group.kind = kind; }));
        ofCategory.back()->setCheckable(true);
        ofCategory.back()->setChecked(group.isUserDefined && group.kind == kind);
    }
    menu.addAction(qLocalString("Edit &Styles…"), this,
                   &QMCategoriesTableViewController::editStylesRequested);
    for (QAction* action : ofCategory)
        action->setEnabled(group.isUserDefined);
    menu.exec(event->globalPos());
}

QStringList QMCategoriesTableViewController::mimeTypes() const
{
    return {kCategoryMimeType, RecordListModel::kMimeType};
}

QMimeData* QMCategoriesTableViewController::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    auto* const data = new QMimeData;
    data->setData(kCategoryMimeType, QByteArray::number(groupOf(items.value(0))));
    return data;
}

std::optional<int> QMCategoriesTableViewController::dropTarget(const QDropEvent& event) const
{
    const QPoint at = event.position().toPoint();
    const QTreeWidgetItem* const item = itemAt(at);
    const int group = groupOf(item);
    // References can't go to the full list, nor to the selected group. A heading or empty space
    // gives kNone and is refused as well.
    if (event.mimeData()->hasFormat(RecordListModel::kMimeType)) {
        const bool takesThem =
            group > CBibliographyCategoriesController::kAllReferences && group != selectedGroup();
        return takesThem ? std::optional(group) : std::nullopt;
    }

    const int from = draggedCategory(*event.mimeData());
    // Empty space has no item and passes as the end of the list, while a heading or an automatic
    // group is refused.
    if (from < kFirstCategory || from >= m_controller.groupCount() || (item && group < kFirstCategory))
        return std::nullopt;
    // The gap is counted with the dragged category still in place, the result with it lifted out,
    // so a move down loses one. With groups 0 to 5, dragging 2 onto the lower half of 4 gives gap
    // 5 and place 4; dragging 5 onto the upper half of 3 gives 3 for both. Dragging 3 onto the
    // lower half of 2 gives 3, its own place, and is refused.
    const int gap =
        !item ? m_controller.groupCount() : group + (at.y() > visualItemRect(item).center().y() ? 1 : 0);
    const int to = from < gap ? gap - 1 : gap;
    return to != from ? std::optional(to) : std::nullopt;
}

void QMCategoriesTableViewController::dragMoveEvent(QDragMoveEvent* event)
{
    const bool isAllowed = dropTarget(*event).has_value();
    // The indicator is set before the base class places it, and the acceptance after, because the
    // base class decides that for itself.
    setDropIndicatorShown(isAllowed);
    QTreeWidget::dragMoveEvent(event);
    event->setAccepted(isAllowed);
}

void QMCategoriesTableViewController::dropEvent(QDropEvent* event)
{
    // The base class isn't called, as it would handle the dropped data itself. Its clean-up is
    // therefore done here: the scrolling, the drag state and the drawn indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    const std::optional<int> target = dropTarget(*event);
    event->setAccepted(target.has_value());
    if (!target)
        return;
    if (event->mimeData()->hasFormat(RecordListModel::kMimeType)) {
        m_controller.OnAddReferencesToGroup(*target, RecordListModel::draggedRecords(*event->mimeData()));
        refreshList(selectedGroup());
        emit referencesMoved();
    } else {
        m_controller.OnMoveGroups(draggedCategory(*event->mimeData()), *target);
        // The target is already the index after the move, so this selects the category that was
        // dragged.
        refreshList(*target);
    }
}
