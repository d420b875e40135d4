#pragma once

#include "services/ISyncService.h"

#include <QFrame>

class ActivityDisplay;
class QTreeWidget;
class QTreeWidgetItem;

// What the people of the library's online account did, as the last sync read it: in blocks by day, newest
// first, one line for each change with an icon for its kind of object. Choosing a line shows what it is
// about, and closes the popover; a line with nothing to show is greyed.
class ActivityPopover : public QFrame {
    Q_OBJECT

public:
    // Without a display, no line can be chosen.
    ActivityPopover(std::vector<Quillmark::SyncActivity> activities, const ActivityDisplay* display,
                    QWidget* parent);

    // "Ann added 3 references", "Bo renamed the group Methods".
    static QString Sentence(const Quillmark::SyncActivity& activity);

    QTreeWidget& list() const { return *m_list; }
    // As a click on the line would.
    void choose(QTreeWidgetItem* line);

private:
    std::vector<Quillmark::SyncActivity> m_activities;
    const ActivityDisplay* m_display;
    QTreeWidget* m_list;
};
