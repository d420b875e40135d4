#include "desktop/shell/library/ILibraryWindow.h"

#include "desktop/shell/library/LibraryMessages.h"

bool ILibraryWindow::canCloseLibraryDocument()
{
    LibraryMayClose question;
    m_messages.Send(question);
    return !question.refused;
}

void ILibraryWindow::deleteControllers()
{
    while (!children().isEmpty())
        delete children().last();
}
