#pragma once

#include "desktop/sync/ActivityDisplay.h"

#include <QFrame>

#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

// What the people of the library's online account did, as the last sync read it, newest first: in blocks
// under the time of their entries, one line for each change (ActivityLine) with an icon for its kind of
// object. Choosing a line shows what it is about, and closes the popover; a line with nothing to show is
// greyed.
class ActivityPopover : public QFrame {
    Q_OBJECT

public:
    // Without a display, no line can be chosen.
    ActivityPopover(std::vector<Quillmark::SyncActivity> activities, const ActivityDisplay* display,
                    QWidget* parent);

    // The header of a block of entries of that time, in milliseconds since 1970.
    static QString Header(std::uint64_t milliseconds);
    // The icon of a line about that kind of object.
    static const char* IconOf(unsigned type);

    // Shows it under the toolbar button of the command in `window`, as a popover hangs from its button;
    // without such a button, under the middle of the window's top.
    void popUpFrom(QWidget& window, std::string_view commandId);

    QTreeWidget& list() const { return *m_list; }
    // As a click on the line would.
    void choose(QTreeWidgetItem* line);

private:
    std::vector<ActivityLine> m_lines;
    const ActivityDisplay* m_display;
    QTreeWidget* m_list;
};
