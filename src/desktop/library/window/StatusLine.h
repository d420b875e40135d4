#pragma once

#include "desktop/shell/controllers/CGeneralController.h"

class QMLibraryWindow;

// Keeps the counts in a library window's status line true, and shows `StatusProgress` there.
class StatusLine : public Controller::CGeneralController {
public:
    StatusLine(ILibraryWindow& library, QMLibraryWindow& window);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void update();

    ILibraryWindow& m_library;
    QMLibraryWindow& m_window;
};
