/*
 * Wraps a page in a frameless scroll area that takes ownership of it and scrolls vertically only.
 */
#include "widgets/forms/ScrollingPage.h"

#include <QScrollArea>
#include <QScrollBar>

QScrollArea* ScrollingPage(QWidget* page)
{
    auto* scroller = new QScrollArea;
    scroller->setWidget(page);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no horizontal bar, anything narrower would put the page's right edge out of reach.
    scroller->setMinimumWidth(page->minimumSizeHint().width() +
                              scroller->verticalScrollBar()->sizeHint().width());
    return scroller;
}
