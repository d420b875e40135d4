#include "desktop/terms/subject/QMSelectTermsController.h"

#include "desktop/terms/subject/SubjectBibController.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/PaintRows.h"
#include "widgets/tables/RowSelectionModel.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <unordered_set>

// The gathered terms, with the number of references of each.
class SelectedTermsModel : public QAbstractTableModel {
public:
    explicit SelectedTermsModel(SubjectBibController& controller, QObject* parent)
        : QAbstractTableModel(parent), m_controller(controller)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_controller.terms().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.row() >= rowCount())
            return {};
        // Counts line up by their last figures, as numbers do in a column.
        if (role == Qt::TextAlignmentRole)
            return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const termCriteria& term = m_controller.terms()[index.row()];
        return index.column() == 0 ? QString::fromStdString(term.displayText)
                                   : QString::fromStdWString(countText(term.recordCount()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return section == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        return qLocalString(section == 0 ? "Term" : "References");
    }

    void sort(int column, Qt::SortOrder) override
    {
        beginResetModel();
        m_controller.ToggleSortTerms(column);
        endResetModel();
    }

private:
    SubjectBibController& m_controller;
};

namespace {

// Sorting keeps the selection, which may be in as many pieces as half the terms: the table paints from their
// ranges.
class TermsTable : public QTableView {
public:
    explicit TermsTable(QAbstractItemModel* terms)
    {
        setModel(terms);
        QItemSelectionModel* const plain = selectionModel();
        m_selection = new RowSelectionModel(terms, this);
        setSelectionModel(m_selection);
        delete plain;
    }

    RowSelectionModel& rowSelection() const { return *m_selection; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStyleOptionViewItem row;
        initViewItemOption(&row);
        PaintRows(*this, *m_selection, row, event->region());
    }

private:
    RowSelectionModel* m_selection;
};

} // namespace

QMSelectTermsController::QMSelectTermsController(SubjectBibController& controller, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_model(new SelectedTermsModel(controller, this)),
      m_count(new QLabel)
{
    auto* const terms = new TermsTable(m_model);
    m_table = terms;
    m_selection = &terms->rowSelection();
    setWindowTitle(qLocalString("Subject Terms"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qLocalString("Choose the terms of the subject bibliography:")));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionsClickable(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The terms that the user has selected stay so in their new places, chosen or not before.
        std::unordered_set<std::string> selected;
        std::vector<bool> selectedRanks(m_controller.terms().size());
        for (const int row : selectedRows()) {
            const termCriteria& term = m_controller.terms()[row];
            if (term.keyRank >= 0 && term.keyRank < std::ssize(selectedRanks))
                selectedRanks[term.keyRank] = true;
            else
                selected.insert(term.sortKey);
        }
        m_model->sort(column, Qt::AscendingOrder);
        selectTerms([&](const termCriteria& term) {
            return term.keyRank >= 0 && term.keyRank < std::ssize(selectedRanks)
                       ? bool(selectedRanks[term.keyRank])
                       : selected.contains(term.sortKey);
        });
    });
    // A few rows at least; the dialog opens showing many more where the screen has room (below).
    m_table->setMinimumSize(fontMetrics().averageCharWidth() * 50, fontMetrics().lineSpacing() * 6);
    // Tab leaves the terms for the buttons, which it would never reach going round the cells; the arrows move
    // among the terms.
    m_table->setTabKeyNavigation(false);
    layout->addWidget(m_table, 1);
    auto* row = new QHBoxLayout;
    auto* selectAll = new QPushButton(qLocalString("Select A&ll"));
    auto* clear = new QPushButton(qLocalString("&Clear"));
    row->addWidget(selectAll);
    row->addWidget(clear);
    row->addStretch();
    row->addWidget(m_count);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(selectAll, &QPushButton::clicked, m_table, &QTableView::selectAll);
    connect(clear, &QPushButton::clicked, m_table, &QTableView::clearSelection);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QMSelectTermsController::enableButtons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_controller.SelectTerms(selectedRows());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    restoreSelections();
    measureTerms();
    m_table->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &QMSelectTermsController::measureTerms);
    // As wide as the terms need, as far as the screen has room; past that they scroll sideways.
    const QAbstractItemView& view = *m_table;
    const int counts = std::max(view.sizeHintForColumn(1), m_table->horizontalHeader()->sectionSizeHint(1));
    const int table = m_termWidth + counts + 2 * m_table->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
    const int more = std::max(0, table - m_table->sizeHint().expandedTo(m_table->minimumSize()).width());
    ResizeWithinScreen(*this, sizeHint() + QSize(more, fontMetrics().lineSpacing() * 14));
}

// Qt measures the rows in view and some hundreds more, and a sort makes the header anew: the longest terms
// of all, wherever they are, are measured too.
void QMSelectTermsController::measureTerms()
{
    m_table->resizeColumnToContents(0);
    m_termWidth = std::max(m_table->horizontalHeader()->sectionSize(0), widestOfTheLongestTerms());
    fitTermColumn();
}

// The width of the widest of the terms with the most bytes, which stand for them all: measuring each of
// hundreds of thousands would hold up the dialog's opening.
int QMSelectTermsController::widestOfTheLongestTerms() const
{
    constexpr std::size_t kMeasured = 64;
    const std::vector<termCriteria>& terms = m_controller.terms();
    std::vector<std::pair<std::size_t, int>> longest; // Its shortest first, a heap.
    longest.reserve(kMeasured);
    for (int row = 0; row < std::ssize(terms); ++row) {
        const std::pair term(terms[row].displayText.size(), row);
        if (longest.size() == kMeasured && term.first <= longest.front().first)
            continue;
        if (longest.size() == kMeasured) {
            std::ranges::pop_heap(longest, std::greater());
            longest.back() = term;
        } else {
            longest.push_back(term);
        }
        std::ranges::push_heap(longest, std::greater());
    }
    int widest = 0;
    for (const auto& [length, row] : longest)
        widest = std::max(widest, m_table->sizeHintForIndex(m_model->index(row, 0)).width());
    return widest + (m_table->showGrid() ? 1 : 0); // As the table gives the grid's line to each column.
}

// The terms take what the count leaves of the table, or what they need if that is more.
void QMSelectTermsController::fitTermColumn()
{
    QHeaderView& header = *m_table->horizontalHeader();
    header.resizeSection(0, std::max(m_termWidth, m_table->viewport()->width() - header.sectionSize(1)));
}

bool QMSelectTermsController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitTermColumn();
    return QDialog::eventFilter(watched, event);
}

void QMSelectTermsController::restoreSelections()
{
    selectTerms([](const termCriteria& term) { return term.selected; });
}

void QMSelectTermsController::selectTerms(const std::function<bool(const termCriteria&)>& isSelected)
{
    // A piece for each run of rows, rather than for each row.
    RowSelectionModel::RowRanges ranges;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows;) {
        if (!isSelected(m_controller.terms()[row])) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < rows && isSelected(m_controller.terms()[row]))
            ++row;
        ranges.push_back({first, row - 1});
    }
    m_selection->selectRows(ranges, QItemSelectionModel::ClearAndSelect);
    enableButtons();
}

// QItemSelectionModel::selectedRows asks of each row whether the whole of it is selected, a search of all the
// selection's pieces: over 300,000 terms in as many pieces it takes minutes.
std::vector<int> QMSelectTermsController::selectedRows() const
{
    std::vector<int> rows;
    for (const auto& [first, last] : m_selection->selectedRowRanges()) {
        for (int row = first; row <= last; ++row)
            rows.push_back(row);
    }
    return rows;
}

void QMSelectTermsController::enableButtons()
{
    const auto selected = selectedRows().size();
    m_ok->setEnabled(selected > 0);
    m_count->setText(qLocalString("%1 term%2 chosen", ::countText(selected), getPluralStr(selected)));
}
