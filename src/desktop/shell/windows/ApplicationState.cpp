/*
 * Tells whether the application is occupied, and picks the one window to bring forward. With no
 * modal window, library or other window showing, nothing happens.
 */
#include "desktop/shell/windows/ApplicationState.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/windows/AppWindow.h"
#include "widgets/commands/CommandRouter.h"

bool IsApplicationBusy()
{
    return CommandRouter::shared().isHeldBack() || QApplication::activeModalWidget();
}

void ActivateApplication()
{
    // A modal window goes first, since it blocks input to the windows it covers.
    if (QWidget* modal = QApplication::activeModalWidget())
        BringToFront(modal);
    else if (const ILibraryWindow* library = QMDocumentController::shared().frontDocument())
        BringToFront(library->window());
    else if (const auto windows = AppWindow::openWindows(); !windows.empty())
        BringToFront(windows.back());
}
