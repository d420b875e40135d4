#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "services/RecordId.h"

#include <QTimer>

class QMPreviewView;

// Keeps the preview and Quick Edit on the selected record, and marks it read if the user wants that.
class RecordViewer : public Controller::CGeneralController {
public:
    // The rows are the list's, which are shown before the record.
    RecordViewer(ILibraryWindow& library, QMPreviewView& preview, QWidget& rows);

    // After the current event, once however often it is asked for.
    void refreshPreview() { m_refresh.start(); }
    // The rows that come next, as those of a sort aside, are painted before the preview and Quick Edit follow
    // the selection that they come with: with them, the sorted million's rows took the window 19 ms.
    void followOncePainted();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Once the rows are shown, Quick Edit follows in a turn after the preview's, as the groups' first work is
    // due then too.
    void followSelectionNow(bool quickEditLater = false);
    void followSelection(bool quickEditLater);
    void followInQuickEdit();
    void markRead();

    ILibraryWindow& m_library;
    QMPreviewView& m_preview;
    QWidget& m_rows;
    bool m_isOpen = false;
    bool m_skipsSelection = false; // The next change of it, which the rows' paint is followed by.
    RecordId m_viewed;
    QTimer m_refresh;
    QTimer m_shown;
    QTimer m_quickEdit;
};
