#include "desktop/content/manager/ContentManagerController.h"

#include "desktop/content/manager/ContentInfoPane.h"
#include "desktop/shell/commands/ListCommands.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/printing/CustomPrintingView.h"
#include "widgets/tables/ManagerSelectAll.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

// The items of the pop-up that come before the categories.
enum FindItem { FindTitle, FindAll, FindFavorites, FirstCategory };

// The mark's cell holds a check box alone: the style would frame the empty room beside it where the keyboard
// is, which reads as a stray box. The frame goes round the whole cell, the box with it.
class FavoriteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect.adjusted(1, 1, -1, -1);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item; // as the other cells have it
        focus.backgroundColor = option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
};

constexpr int kMinListHeight = 200;
constexpr QSize kFirstWindowSize(720, 600);

} // namespace

ContentManagerController::ContentManagerController(ContentFiles& files, Mode mode)
    : m_files(files),
      m_dataSource(new StyleTableDataSource(files, this)),
      m_numFilesLabel(new QLabel),
      m_lessMoreButton(new QPushButton(qLocalString("More Info"))),
      m_infoPane(new ContentInfoPane(files)),
      m_tools(new QHBoxLayout),
      m_buttons(new QHBoxLayout)
{
    createTable(mode);
    createTools();
    handleCommands();
    QMHelpContext::setSecretIdentity(this, "Content Manager");

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_table);
    splitter->addWidget(m_infoPane);
    m_infoPane->hide();

    m_lessMoreButton->setAutoDefault(false);
    connect(m_lessMoreButton, &QPushButton::clicked, this, &ContentManagerController::OnToggleInfo);
    m_buttons->addWidget(m_numFilesLabel, 1);
    m_buttons->addWidget(m_lessMoreButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_tools);
    layout->addWidget(splitter, 1);
    layout->addLayout(m_buttons);

    connect(&files, &ContentFiles::filesChanged, this, &ContentManagerController::addCategoriesToMenu);
    m_selectionBeforeReload << files.currentItem();
    didReload();
}

void ContentManagerController::createTable(Mode mode)
{
    m_table = mode == Mode::Manager ? new ManagerSelectAll : new QMKeyFriendlyTable;
    m_table->setModel(m_dataSource);
    m_table->setItemDelegateForColumn(StyleTableDataSource::FavoriteColumn, new FavoriteDelegate(m_table));
    m_table->setMinimumHeight(kMinListHeight);
    m_table->setSelectionMode(mode == Mode::Manager ? QTableView::ExtendedSelection
                                                    : QTableView::SingleSelection);
    m_table->setColumnHidden(StyleTableDataSource::FavoriteColumn, mode == Mode::Picker);
    m_table->sortByColumn(StyleTableDataSource::NameColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);

    // The names take what the other columns leave.
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StyleTableDataSource::NameColumn, QHeaderView::Stretch);

    connect(m_table, &QMKeyFriendlyTable::didHandleKeyDown, this, [this, header](const QKeyEvent& event) {
        const int column = std::max<int>(header->sortIndicatorSection(), StyleTableDataSource::NameColumn);
        m_selectionBehavior.selectRowIn(*m_table, event, column);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentManagerController::OnSelChanged);
    connect(m_dataSource, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_selectionBeforeReload = selectedItems(); });
    connect(m_dataSource, &QAbstractItemModel::modelReset, this, &ContentManagerController::didReload);
}

void ContentManagerController::createTools()
{
    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(qLocalString("Find Name"));
    m_searchField->setAccessibleName(qLocalString("Quick Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(LoadIcon("edit-find"), QLineEdit::LeadingPosition);
    connect(m_searchField, &QLineEdit::textEdited, this, &ContentManagerController::searchHit);

    m_findPopup = new QComboBox;
    m_findPopup->setAccessibleName(qLocalString("Categories"));
    m_findPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_findPopup->addItems(
        {qLocalString(m_files.traits().findPopupTitle), qLocalString("All"), qLocalString("Favorites")});
    addCategoriesToMenu();
    connect(m_findPopup, &QComboBox::activated, this, &ContentManagerController::OnFindCategory);

    m_tools->addWidget(m_searchField, 1);
    m_tools->addWidget(m_findPopup);
}

void ContentManagerController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(this);
    target.handle(kQuickSearch, [this] { m_searchField->setFocus(); });
    target.handle(kPrint, [this] { print(); });
    target.handle(
        kShowAll, [this] { OnFindAll(); },
        [](CommandState& state) { state.title = qLocalString("Show &All"); });
}

QStringList ContentManagerController::selectedItems() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows(StyleTableDataSource::NameColumn);
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (const QModelIndex& row : rows)
        names << row.data().toString();
    return names;
}

void ContentManagerController::selectItems(const QStringList& names)
{
    QItemSelection selection;
    for (const QString& name : names) {
        if (const QModelIndex index =
                m_dataSource->index(m_dataSource->indexFromName(name), StyleTableDataSource::NameColumn);
            index.isValid())
            selection.select(index, index);
    }
    m_table->selectionModel()->select(selection,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (selection.isEmpty())
        return;
    m_table->selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    m_table->scrollTo(m_table->currentIndex());
}

void ContentManagerController::addTool(QWidget* tool)
{
    // Tab takes it after those beside it, before the list below them.
    QWidget* before = m_tools->itemAt(m_tools->count() - 1)->widget();
    m_tools->addWidget(tool);
    setTabOrder(before, tool);
}

void ContentManagerController::addButton(QWidget* button)
{
    m_buttons->addWidget(button);
}

void ContentManagerController::setWindowFrame()
{
    if (!RestoreWindowFrame(*window(), PreferenceDomain::application().bytes(m_files.traits().frameName)))
        ResizeWithinScreen(*window(), kFirstWindowSize.expandedTo(QSize(widthOfWholeNames(), 0)));
    // The list has the keyboard first. Made the focus proxy of the whole, it would keep Tab from the search
    // field and the pop-up above it.
    m_table->setFocus();
}

// What the window needs for the table to show every column whole, the names too, beside its scroll bar.
int ContentManagerController::widthOfWholeNames() const
{
    const QAbstractItemView& table = *m_table;
    int width = 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_dataSource->columnCount(); ++column) {
        if (!m_table->isColumnHidden(column))
            width += std::max(table.sizeHintForColumn(column),
                              m_table->horizontalHeader()->sectionSizeHint(column));
    }
    const QMargins margins = layout()->contentsMargins();
    return width + margins.left() + margins.right();
}

void ContentManagerController::hideEvent(QHideEvent*)
{
    PreferenceDomain::application().setValue(m_files.traits().frameName, window()->saveGeometry());
}

void ContentManagerController::OnFindAll()
{
    m_searchField->clear();
    m_findPopup->setCurrentIndex(FindTitle);
    m_dataSource->refreshWithAll();
}

void ContentManagerController::OnToggleInfo()
{
    const bool open = m_infoPane->isHidden();
    m_infoPane->setVisible(open);
    m_lessMoreButton->setText(qLocalString(open ? "Less Info" : "More Info"));
}

void ContentManagerController::searchHit(const QString& text)
{
    m_findPopup->setCurrentIndex(FindTitle);
    m_dataSource->refreshWithName(text);
    selectFirstRow();
}

void ContentManagerController::OnFindCategory(int index)
{
    m_searchField->clear();
    if (index >= FirstCategory) {
        m_dataSource->refreshWithCategory(m_findPopup->itemText(index));
        selectFirstRow();
    } else if (index == FindFavorites) {
        m_dataSource->refreshWithFavorites();
    } else {
        m_dataSource->refreshWithAll();
    }
}

void ContentManagerController::OnSelChanged()
{
    const QStringList names = selectedItems();
    m_infoPane->setFile(
        names.isEmpty() ? std::nullopt
                        : std::optional(m_dataSource->itemAt(m_dataSource->indexFromName(names.first()))));
    CommandRouter::shared().invalidate();
    emit selectionChanged();
}

void ContentManagerController::didReload()
{
    m_numFilesLabel->setText(qLocalString(m_files.traits().statusText, m_dataSource->rowCount(),
                                          m_dataSource->countContentFiles()));
    selectItems(m_selectionBeforeReload);
    if (!m_table->selectionModel()->hasSelection())
        OnSelChanged(); // A reset drops the selection without a signal.
}

void ContentManagerController::addCategoriesToMenu()
{
    const QString chosen = m_findPopup->currentText();
    while (m_findPopup->count() > FirstCategory)
        m_findPopup->removeItem(FirstCategory);
    m_findPopup->addItems(m_dataSource->categories());
    m_findPopup->setCurrentIndex(std::max<int>(m_findPopup->findText(chosen), FindTitle));
}

void ContentManagerController::selectFirstRow()
{
    if (m_dataSource->rowCount() > 0)
        selectItems({m_dataSource->itemAt(0).name});
}

void ContentManagerController::print()
{
    QString rows;
    for (int row = 0; row < m_dataSource->rowCount(); ++row) {
        const ContentFileInfo& item = m_dataSource->itemAt(row);
        rows += "<tr><td>" + item.name.toHtmlEscaped() + "</td><td>" + item.category.toHtmlEscaped() +
                "</td></tr>";
    }
    QTextDocument document;
    document.setHtml("<table width=100%>" + rows + "</table>");
    CustomPrintingView view(document);
    view.leftHeader = window()->windowTitle();
    view.runPrintOperation(window()->windowTitle(), this);
}
