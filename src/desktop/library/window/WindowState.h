#pragma once

class CLibraryController;
class QMLibraryWindow;

// A library remembers its window: frame, open panes, layout and dividers.
namespace WindowState {

// Call before the window shows.
void restore(QMLibraryWindow& window, const CLibraryController& library);
void store(QMLibraryWindow& window, CLibraryController& library);

} // namespace WindowState
