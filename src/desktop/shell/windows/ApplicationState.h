#pragma once

// True during a long operation, and while a modal window is up: no time for requests from other programs.
bool IsApplicationBusy();
// Nothing holds the commands back, and no window waits for an answer: at most the progress of work that the
// event loop runs, such as a sync, which a quit stops.
bool MayQuitNow();

// Brings the front library, or else the newest window, before the windows of other programs.
void ActivateApplication();
