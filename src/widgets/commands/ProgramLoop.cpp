/*
 * Tracks at which depth the program's own event loop runs, so that nested loops can be counted,
 * and closes modal dialogs one by one until one stays.
 */
#include "widgets/commands/ProgramLoop.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>

namespace {

int programLoopLevel = 0;

} // namespace

int RunProgramLoop()
{
    // The level is that of the loop exec() is about to start: called with no loop running it is 1,
    // and a dialog's exec() inside makes loopLevel() 2, so one loop is above. The old value
    // returns with exec().
    const QScopedValueRollback level(programLoopLevel, QThread::currentThread()->loopLevel() + 1);
    return QApplication::exec();
}

int LoopsAboveTheProgram()
{
    return std::max(QThread::currentThread()->loopLevel() - programLoopLevel, 0);
}

bool DeclineModalDialogs(const std::function<bool(const QWidget&)>& declines)
{
    const auto decline = [&](QWidget* widget) {
        if (declines && !declines(*widget))
            return false;
        // Closing may destroy the widget, which counts as declined; one that is still visible has
        // refused.
        const QPointer<QWidget> modal = widget;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
        return !modal || !modal->isVisible();
    };
    // Stopping at a refusal also keeps this from asking the same dialog forever.
    while (QWidget* modal = QApplication::activeModalWidget())
        if (!decline(modal))
            return false;
    // A dialog that was shown before its loop began is not listed as modal, though its loop runs.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Guarded pointers, since declining one dialog can destroy others in the list; those become
    // null and fail the cast.
    for (const QPointer<QWidget>& widget : std::vector<QPointer<QWidget>>(windows.begin(), windows.end()))
        if (qobject_cast<QDialog*>(widget) && widget->isVisible() && widget->isModal() && !decline(widget))
            return false;
    return true;
}
