/*
 * Shows the hits of a find above the reference of the selected one, and is accepted once the user
 * picks one to cite. It reaches the application only through the callbacks it was given: rows by
 * way of the model, the reference through m_describe and a new order through m_sort. A change of
 * selection drives the rest, as it sets the Cite button, the pane and the library line.
 */
#include "programs/qmservice/ResultsWindow.h"

#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

ResultsWindow::ResultsWindow(int count, HitsModel::Fetch fetch, Describe describe, Sort sort,
                             std::function<void()> help)
    : m_hits(new HitsModel(count, std::move(fetch), this)),
      m_describe(std::move(describe)),
      m_sort(std::move(sort)),
      m_table(new QMKeyFriendlyTable),
      m_details(new QTextEdit),
      m_library(new QLabel)
{
    setWindowTitle(qLocalString("Find and Cite"));
    // A list as the suite's others are: Tab leaves it, and an arrow key selects a hit where none is, the only
    // one of a find among them.
    m_table->setModel(m_hits);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    // The table's own sorting stays off: the order is kept behind m_sort, and rows are known here
    // only by their number.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultsWindow::sortBy);
    m_table->setColumnWidth(0, fontMetrics().horizontalAdvance(QString(24, 'x')));
    m_table->setColumnWidth(1, fontMetrics().horizontalAdvance("x00000x"));

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::helpRequested, this, std::move(help));
    QPushButton* cite = buttons->button(QDialogButtonBox::Ok);
    cite->setText(qLocalString("Cite"));
    cite->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // Has to follow setModel, which gives the table a new selection model; a connection to the
    // former one would hear nothing.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, cite] {
        cite->setEnabled(chosenRow().has_value());
        showChosen();
    });
    m_details->setReadOnly(true);
    m_details->setTabChangesFocus(true);
    m_details->setAcceptRichText(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        qLocalString(count == 1 ? "1 reference was found." : "%1 references were found.", countText(count))));
    auto* panes = new QSplitter(Qt::Vertical);
    panes->addWidget(m_table);
    panes->addWidget(m_details);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 2);
    layout->addWidget(panes, 1);
    layout->addWidget(m_library);
    layout->addWidget(buttons);
    m_library->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No hit is chosen yet, so this empties the pane and writes the library line without a name.
    showChosen();
    ResizeWithinScreen(*this,
                       {fontMetrics().horizontalAdvance(QString(100, 'x')), fontMetrics().height() * 40});
}

std::optional<int> ResultsWindow::chosenRow() const
{
    // Holds only rows selected across all their columns, and at most one in single selection.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::nullopt : std::optional(rows.front().row());
}

// A first click on Year sorts it ascending, a second descending, a third ascending again; a click
// on Title then starts ascending.
void ResultsWindow::sortBy(int column)
{
    // Our own record of the order, since the header turns its indicator round by itself on a click.
    const bool descending = m_sortColumn == column && !m_descending;
    QHeaderView& header = *m_table->horizontalHeader();
    if (m_sort(column, descending)) {
        m_sortColumn = column;
        m_descending = descending;
    }
    // Set from our record even when the sort was refused, because the click has already changed
    // the header's indicator. Before any sort has succeeded, it is hidden again.
    header.setSortIndicatorShown(m_sortColumn >= 0);
    header.setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // A new column that was refused leaves the rows and the selection as they were.
    if (m_sortColumn != column)
        return;
    // The chosen number now stands for another reference. This must come before forgetRows, whose
    // model reset drops the selection without a signal, so that Cite would stay enabled and the
    // pane would keep the old reference.
    m_table->clearSelection();
    m_hits->forgetRows();
}

void ResultsWindow::showChosen()
{
    const std::optional<int> row = chosenRow();
    // A reference that can't be had says why where it would stand, rather than leave the pane blank as for
    // no hit chosen.
    const Description shown = row ? m_describe(*row) : Description();
    // The failure is set as plain text, so that a "<" in the message isn't taken for markup.
    if (shown.failure.isEmpty())
        m_details->setHtml(shown.html);
    else
        m_details->setPlainText(shown.failure);
    m_library->setText(qLocalString("Library: %1", row ? m_hits->row(*row).library : QString()));
}
