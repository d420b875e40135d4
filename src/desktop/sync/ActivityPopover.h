#pragma once

#include "services/ISyncService.h"

#include <QFrame>

class QTreeWidget;

// What the people of the library's online account did, as the last sync read it: in blocks by day, newest
// first, one line for each change with an icon for its kind of object.
class ActivityPopover : public QFrame {
    Q_OBJECT

public:
    ActivityPopover(const std::vector<Quillmark::SyncActivity>& activities, QWidget* parent);

    // "Ann added 3 references", "Bo renamed the group Methods".
    static QString Sentence(const Quillmark::SyncActivity& activity);

    QTreeWidget& list() const { return *m_list; }

private:
    QTreeWidget* m_list;
};
