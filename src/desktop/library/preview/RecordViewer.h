#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "services/RecordId.h"

#include <QTimer>

class QMPreviewView;

// Keeps the preview and Quick Edit on the selected record, and marks it read if the user wants that.
class RecordViewer : public Controller::CGeneralController {
public:
    RecordViewer(ILibraryWindow& library, QMPreviewView& preview);

    // After the current event, once however often it is asked for.
    void refreshPreview() { m_refresh.start(); }

private:
    void followSelection();
    void markRead();

    ILibraryWindow& m_library;
    QMPreviewView& m_preview;
    RecordId m_viewed;
    QTimer m_refresh;
};
