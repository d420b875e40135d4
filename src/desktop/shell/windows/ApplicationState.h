#pragma once

// True during a long operation, and while a modal window is up: no time for requests from other programs.
bool IsApplicationBusy();

// Brings the front library, or else the newest window, before the windows of other programs.
void ActivateApplication();
