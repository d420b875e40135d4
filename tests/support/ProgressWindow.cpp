/*
 * Finds the progress window by its object name, at once or by polling.
 */
#include "support/ProgressWindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

QDialog* ProgressWindow()
{
    auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return window && window->objectName() == "progressWindow" ? window : nullptr;
}

QDialog* WaitForProgressWindow(std::chrono::milliseconds timeout)
{
    QDialog* window = nullptr;
    // Each poll sets `window`, even without the keyboard, so the wait's result decides the return.
    const auto taken = [&] { return (window = ProgressWindow()) && window->isActiveWindow(); };
    return QTest::qWaitFor(taken, static_cast<int>(timeout.count())) ? window : nullptr;
}
