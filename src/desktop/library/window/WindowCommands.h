#pragma once

#include "desktop/shell/controllers/CGeneralController.h"

class LibraryPanes;
class QMLibraryWindow;
struct MenuEntry;

// The commands that show, hide and arrange a library window's panes, and those for its display mode.
class WindowCommands : public Controller::CGeneralController {
public:
    // Make it once the features have attached: what they don't supply has no command.
    WindowCommands(ILibraryWindow& library, QMLibraryWindow& window);

private:
    void handleBars();
    void handleDisplayModes();
    std::vector<MenuEntry> layoutEntries() const;

    ILibraryWindow& m_library;
    LibraryPanes& m_panes;
};
