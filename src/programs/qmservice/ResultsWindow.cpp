#include "programs/qmservice/ResultsWindow.h"

#include "foundation/strings/LocalString.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ResultsWindow::ResultsWindow(int count, HitsModel::Fetch fetch)
    : m_hits(new HitsModel(count, std::move(fetch), this)), m_table(new QTableView), m_library(new QLabel)
{
    setWindowTitle(qLocalString("Find and Cite"));
    m_table->setModel(m_hits);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, fontMetrics().horizontalAdvance(QString(24, 'x')));
    m_table->setColumnWidth(1, fontMetrics().horizontalAdvance("x00000x"));
    m_table->setWordWrap(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* cite = buttons->button(QDialogButtonBox::Ok);
    cite->setText(qLocalString("Cite"));
    cite->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, cite] {
        cite->setEnabled(chosenRow().has_value());
        showLibrary();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(qLocalString(count == 1 ? "1 reference was found." : "%d references were found.", count)));
    layout->addWidget(m_table, 1);
    layout->addWidget(m_library);
    layout->addWidget(buttons);
    m_library->setTextInteractionFlags(Qt::TextSelectableByMouse);
    showLibrary();
    resize(fontMetrics().horizontalAdvance(QString(100, 'x')), fontMetrics().height() * 28);
}

std::optional<int> ResultsWindow::chosenRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::nullopt : std::optional(rows.front().row());
}

void ResultsWindow::showLibrary()
{
    const std::optional<int> row = chosenRow();
    m_library->setText(qLocalString("Library: %1", row ? m_hits->row(*row).library : QString()));
}
