/*
 * Keeps the rows in m_rows and in a column layout, in the same order, inside a scroll area. A
 * row's request goes to onAdd or onRemove and ends in changed, while setRowCount uses the same
 * AddRowAt and RemoveRowAt but emits nothing. Those two leave the rows' places and tab order out
 * of date, so their callers finish with validateControlStates.
 */
#include "desktop/search/rows/OSearchCriteriaGrid.h"

#include "desktop/search/rows/CSearchCriteriaRow.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kRowSpacing = 4;
// Rows that are higher than the first may have to scroll, and higher than the second, do.
constexpr int kAssuredHeight = 150, kGreatestHeight = 400;

} // namespace

OSearchCriteriaGrid::OSearchCriteriaGrid(int minimumRows, int maximumRows, RowMaker makeNewRow)
    : m_minimumRows(minimumRows), m_maximumRows(maximumRows), m_makeNewRow(std::move(makeNewRow))
{
    auto* column = new QWidget;
    m_layout = new QVBoxLayout(column);
    m_layout->setContentsMargins({});
    m_layout->setSpacing(kRowSpacing);
    m_layout->addStretch();
    setWidget(column);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab goes from row to row without a stop at the scroll area itself.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRowCount(minimumRows);
}

void OSearchCriteriaGrid::setRowCount(int count)
{
    count = std::max(count, m_minimumRows);
    while (GetRowCount() > count)
        RemoveRowAt(GetRowCount() - 1);
    while (GetRowCount() < count)
        AddRowAt(GetRowCount());
    validateControlStates();
}

void OSearchCriteriaGrid::setControlAbove(QWidget* control)
{
    m_controlAbove = control;
    validateControlStates();
}

QSize OSearchCriteriaGrid::sizeHint() const
{
    const QSize rows = m_layout->sizeHint();
    return {rows.width(), std::min(rows.height(), kGreatestHeight)};
}

QSize OSearchCriteriaGrid::minimumSizeHint() const
{
    // The scroll bar needs room beside the rows, as nothing scrolls sideways. Rows 260 high give a
    // hint of 260 and a minimum of 150; at 90, both are 90.
    return {m_layout->minimumSize().width() + verticalScrollBar()->sizeHint().width(),
            std::min(sizeHint().height(), kAssuredHeight)};
}

bool OSearchCriteriaGrid::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea filters its widget's events. When a row grows or goes, the column gets a
    // LayoutRequest, and the layout around this area has to ask for sizeHint again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void OSearchCriteriaGrid::AddRowAt(int index)
{
    CSearchCriteriaRow* row = m_makeNewRow();
    m_rows.insert(m_rows.begin() + index, row);
    m_layout->insertWidget(index, row);
    // Only once insertWidget has given it a parent: before that it would open as a window.
    row->show();
    connect(row, &CSearchCriteriaRow::changed, this, &OSearchCriteriaGrid::changed);
    connect(row, &CSearchCriteriaRow::addRequested, this, [this, row] { onAdd(row); });
    connect(row, &CSearchCriteriaRow::removeRequested, this, [this, row] { onRemove(row); });
}

void OSearchCriteriaGrid::RemoveRowAt(int index)
{
    CSearchCriteriaRow* row = m_rows[index];
    m_rows.erase(m_rows.begin() + index);
    // The index now means the row that followed. Of three rows, removing 0 focuses the new 0, and
    // removing 2 gives min(2, 1), the new last.
    if (row->isAncestorOf(window()->focusWidget()))
        m_rows[std::min(index, GetRowCount() - 1)]->setFocus();
    // Later, since it may be one of its own controls that has asked for this.
    row->disconnect(this);
    row->hide();
    row->deleteLater();
}

void OSearchCriteriaGrid::onAdd(const CSearchCriteriaRow* above)
{
    const int index = indexOf(above) + 1;
    AddRowAt(index);
    validateControlStates();
    CSearchCriteriaRow* row = m_rows[index];
    row->setFocus();
    // Once it has been laid out.
    QMetaObject::invokeMethod(row, [this, row] { ensureWidgetVisible(row, 0, 0); }, Qt::QueuedConnection);
    emit changed();
}

void OSearchCriteriaGrid::onRemove(const CSearchCriteriaRow* row)
{
    RemoveRowAt(indexOf(row));
    validateControlStates();
    emit changed();
}

int OSearchCriteriaGrid::indexOf(const CSearchCriteriaRow* row) const
{
    return static_cast<int>(std::ranges::find(m_rows, row) - m_rows.begin());
}

void OSearchCriteriaGrid::validateControlStates()
{
    QWidget* previous = m_controlAbove;
    for (CSearchCriteriaRow* row : m_rows) {
        // With a maximum of 10 and 12 stored rows, adding stays off until 9 are left.
        row->setPlace(row == m_rows.front(), GetRowCount() < m_maximumRows, GetRowCount() > m_minimumRows);
        previous = row->chainTabOrder(previous);
    }
}
