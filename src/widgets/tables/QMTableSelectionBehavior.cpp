/*
 * Gathers typed characters into a search text and selects the first row that begins with it. A key
 * that types nothing, or a missing column, ends the search before the text is touched.
 */
#include "widgets/tables/QMTableSelectionBehavior.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

constexpr std::uint64_t kLongestPauseMs = 500;

} // namespace

bool QMTableSelectionBehavior::isCharacterKeyEvent(const QKeyEvent& event)
{
    // Arrow keys carry no text, while Return, Escape and Backspace carry a control character.
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !event.text().isEmpty() && event.text().front().category() != QChar::Other_Control;
}

void QMTableSelectionBehavior::selectRowIn(QAbstractItemView& table, const QKeyEvent& event, int column)
{
    const QAbstractItemModel* model = table.model();
    if (!isCharacterKeyEvent(event) || !model || !model->hasIndex(0, column))
        return;
    const QModelIndexList found = model->match(model->index(0, column), Qt::DisplayRole,
                                               preProcessEvent(event), 1, Qt::MatchStartsWith);
    // The selection stays, and so does the typed text, which the next key extends.
    if (found.isEmpty())
        return;
    table.selectionModel()->setCurrentIndex(found.front(),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table.scrollTo(found.front());
}

const QString& QMTableSelectionBehavior::preProcessEvent(const QKeyEvent& event)
{
    // Keys at 1000 and 1500 ms join; one at 2001 starts afresh.
    if (event.timestamp() - std::exchange(m_lastEventTime, event.timestamp()) > kLongestPauseMs)
        m_subString.clear();
    return m_subString += event.text();
}
