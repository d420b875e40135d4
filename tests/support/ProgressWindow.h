#pragma once

#include <QDialog>

#include <chrono>

// The progress window in front, if one is. A test that reads it has it show at the first report of the work
// (QMProgressWindowController::ShowDelay). A key pressed in it reaches it only once it has the keyboard too
// (isActiveWindow).
QDialog* ProgressWindow();
// The progress window once it is in front and has the keyboard, the events served meanwhile; null if it
// hasn't within `timeout`.
QDialog* WaitForProgressWindow(std::chrono::milliseconds timeout = std::chrono::seconds(10));
