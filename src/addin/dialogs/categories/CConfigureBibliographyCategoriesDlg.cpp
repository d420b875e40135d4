#include "addin/dialogs/categories/CConfigureBibliographyCategoriesDlg.h"

#include "addin/dialogs/categories/QMCategoriesTableViewController.h"
#include "addin/dialogs/records/RecordListPane.h"
#include "addin/dialogs/records/RecordPreview.h"
#include "addin/document/WordApp.h"
#include "widgets/Icons.h"

#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <limits>

namespace {

constexpr int kHelpId = 5266;
constexpr QSize kFirstSize(1080, 600);
constexpr int kCategoriesWidth = 260;

// As wide as the names and counts of the list need at the font in use, which a large font makes more than the
// least width, but no more than half the first width for a category named at length: the splitter shows it.
int categoriesWidth(const QTreeWidget& list)
{
    const QFontMetrics plain = list.fontMetrics();
    int widest = 0;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const QTreeWidgetItem& item = *list.topLevelItem(row);
        const QFont font = item.data(0, Qt::FontRole).isValid() ? item.font(0) : list.font();
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(item.text(0)) +
                                      plain.horizontalAdvance(item.text(1)));
    }
    // The margins of the two cells, the frame and a scroll bar.
    const int margins =
        4 * plain.averageCharWidth() + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    return std::clamp(widest + margins, kCategoriesWidth, kFirstSize.width() / 2);
}

} // namespace

CConfigureBibliographyCategoriesDlg::CConfigureBibliographyCategoriesDlg(CEmbeddedLibraryDatabase& database)
    : CModalDialog("%@ Configure Categories", kHelpId),
      m_categories(new QMCategoriesTableViewController(database)),
      m_deleteButton(makeButton("&Delete", [this] { m_categories->OnDeleteCategory(); })),
      m_preview(new RecordPreview),
      m_records(new RecordListPane(qLocalString("Category"), m_preview))
{
    m_records->table()->setDragDropMode(QAbstractItemView::DragOnly);
    auto* const splitter = new QSplitter;
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(makeCategoriesPane());
    splitter->addWidget(m_records);
    splitter->setStretchFactor(1, 1);
    const int categories = categoriesWidth(*m_categories);
    splitter->setSizes({categories, kFirstSize.width() - categories});
    content()->addWidget(new QLabel(
        qLocalString("Drag references onto the category under which the bibliography is to list them.")));
    content()->addWidget(splitter, 1);
    autosaveFrame("ConfigureCategoriesWindowFrame", kFirstSize);
    autosaveColumns("ConfigureCategoriesColumns", m_records->table()->horizontalHeader());

    using List = QMCategoriesTableViewController;
    connect(m_categories, &List::selectedGroupChanged, this, guarded([this] { showSelectedGroup(); }));
    connect(m_categories, &List::referencesMoved, this, guarded([this] { onReferencesMoved(); }));
    connect(m_categories, &List::editStylesRequested, this,
            guarded([] { gWordApp->ShowDialog(Word::Dialog::FormatStyle); }));
    connect(m_records, &RecordListPane::selectionChanged, this, guarded([this] { updatePreview(); }));
    connect(m_records, &RecordListPane::searchRequested, this,
            [this](const std::wstring& query) { RunGuarded([&] { OnSearch(query); }); });
}

QWidget* CConfigureBibliographyCategoriesDlg::makeCategoriesPane()
{
    QPushButton* const add = makeButton("&Add Category", [this] { m_categories->OnAddCategory(); });
    add->setIcon(LoadIcon("list-add"));
    m_deleteButton->setIcon(LoadIcon("list-remove"));

    auto* const pane = new QWidget;
    auto* const layout = new QVBoxLayout(pane);
    layout->setContentsMargins({});
    layout->addWidget(m_categories);
    auto* const row = new QHBoxLayout;
    layout->addLayout(row);
    row->addWidget(add);
    row->addWidget(m_deleteButton);
    return pane;
}

void CConfigureBibliographyCategoriesDlg::LoadDialogData()
{
    showSelectedGroup();
    m_categories->setFocus();
}

bool CConfigureBibliographyCategoriesDlg::SaveDialogData()
{
    m_categories->endEditing();
    return true;
}

void CConfigureBibliographyCategoriesDlg::showSelectedGroup()
{
    m_deleteButton->setEnabled(m_categories->isCategorySelected());
    m_records->searchField()->clear();
    m_query.clear();
    RefreshRecordList(0);
}

void CConfigureBibliographyCategoriesDlg::RefreshRecordList(int row)
{
    const CBasePtr<CEmbeddedLibraryRecordSet> group = m_categories->GetSelectedRecordSet();
    m_records->searchField()->setEnabled(static_cast<bool>(group));
    m_records->DisplayRecordSet(group && !m_query.empty() ? group->Search(m_query) : group, m_query, row);
}

void CConfigureBibliographyCategoriesDlg::onReferencesMoved()
{
    const QTableView& table = *m_records->table();
    const QModelIndexList before = table.selectionModel()->selectedRows();
    const int count = table.model()->rowCount();
    RefreshRecordList(rowAfterMove());
    // All the references stay where they were, as in the list of all of them: only their categories have
    // changed, and the selection with them stays too. The list has been read anew: rows, not its indexes.
    if (before.isEmpty() || table.model()->rowCount() != count)
        return;
    QItemSelection selection;
    for (const QModelIndex& row : before)
        selection.select(table.model()->index(row.row(), 0), table.model()->index(row.row(), 0));
    table.selectionModel()->select(selection,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int CConfigureBibliographyCategoriesDlg::rowAfterMove() const
{
    // The first of the references dragged away, where the one after them now stands: the current row is
    // where a drag over several rows ended, and past the ones after them.
    const QModelIndexList rows = m_records->table()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::numeric_limits<int>::max(); // The last.
    return std::ranges::min(rows, {}, &QModelIndex::row).row();
}

void CConfigureBibliographyCategoriesDlg::OnSearch(const std::wstring& query)
{
    m_query = query;
    RefreshRecordList(0);
    if (!query.empty() && m_records->selectedCount() > 0)
        m_records->table()->setFocus();
}

void CConfigureBibliographyCategoriesDlg::updatePreview()
{
    const std::optional<WT::RecordID> id = m_records->selectedRecord();
    m_preview->display(id ? m_records->recordSet()->GetPreview(*id) : std::vector<CStyledString>());
}
