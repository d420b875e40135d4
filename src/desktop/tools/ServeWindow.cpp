/*
 * Processes pending events once with commands held back; user input stays queued for later.
 */
#include "desktop/tools/ServeWindow.h"

#include "widgets/commands/CommandRouter.h"

#include <QCoreApplication>

void ServeWindowAfterChange()
{
    const CommandRouter::HoldBack commands;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
