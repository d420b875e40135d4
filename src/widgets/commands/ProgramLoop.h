#pragma once

#include <functional>

class QWidget;

// Runs the program's event loop until the application leaves it.
int RunProgramLoop();
// The event loops that run above the program's, such as a dialog's: what they run for is on the stack below
// them, and a quit that closed its windows would pull them from under it. Only loops that run by exec()
// count: a call to another program serves events while it waits without one, and holds the commands back
// instead. Before the program's loop runs, as in a test that drives the application, every loop is above it.
int LoopsAboveTheProgram();
// Ends the dialogs that wait for an answer, the innermost first, as their Cancel would, so that what asked
// for them returns as from Cancel once their loops have returned; those that `declines` refuses stay, and
// so do those above them. False when one is still up.
bool DeclineModalDialogs(const std::function<bool(const QWidget&)>& declines = {});
