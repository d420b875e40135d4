/*
 * Puts the question of closing to the bus's listeners, and tears down the child controllers.
 */
#include "desktop/shell/library/ILibraryWindow.h"

#include "desktop/shell/library/LibraryMessages.h"

bool ILibraryWindow::canCloseLibraryDocument(std::function<void()> askAgain)
{
    LibraryMayClose question;
    question.askAgain = std::move(askAgain);
    m_messages.Send(question);
    return !question.refused;
}

void ILibraryWindow::deleteControllers()
{
    // Read the children afresh each round, as a destructor may delete siblings.
    while (!children().isEmpty())
        delete children().last();
}
