/*
 * Sets a view's minimum width once, from its current rows; rows added later don't widen it.
 */
#include "widgets/tables/WholeRows.h"

#include <QAbstractItemView>
#include <QScrollBar>

void KeepRowsWhole(QAbstractItemView& topics)
{
    topics.setMinimumWidth(topics.sizeHintForColumn(0) + 2 * topics.frameWidth() +
                           topics.verticalScrollBar()->sizeHint().width());
}
