/*
 * Sets up a tab widget whose tab bar lets only its last tab shrink.
 */
#include "widgets/frames/PanelTabs.h"

#include <QTabBar>

namespace {

class LastGivesWay : public QTabBar {
protected:
    QSize minimumTabSizeHint(int index) const override
    {
        // With its full size as its minimum, a tab cannot be shortened.
        return index == count() - 1 ? QTabBar::minimumTabSizeHint(index) : tabSizeHint(index);
    }
};

} // namespace

PanelTabs::PanelTabs(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new LastGivesWay);
    setElideMode(Qt::ElideRight);
    setDocumentMode(true);
}
