/*
 * Registers the commands of find full text, lends its tasks the sign-in window, gives each library
 * window a controller over the same tasks and cancels them at quitting.
 */
#include "desktop/fulltext/FullTextFeature.h"

#include "desktop/fulltext/library/FullTextCommands.h"
#include "desktop/fulltext/library/FullTextController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "widgets/commands/Command.h"

#include <QApplication>

void FullTextFeature::initialize()
{
    CommandRegistry::add(
        {&kFindFullText, &kCancelFindFullText, &kAuthenticate, &kPauseFindFullText, &kResumeFindFullText});
    m_tasks.SetSignIn([this](const std::wstring& address, bool withCancel) {
        // The parent is looked up when the sign-in is asked for, so the dialog belongs to the
        // window active then.
        return m_login.runDlg(address, withCancel, QApplication::activeWindow());
    });
}

void FullTextFeature::attach(ILibraryWindow& library)
{
    library.providers().provide<IFindFullText>(new FullTextController(library, m_tasks));
}

void FullTextFeature::willQuit()
{
    m_tasks.CancelTasksForSink(nullptr);
}
