/*
 * Changes a setting of the word processor for the length of a scope and then puts it back.
 * Constructors hand atEnd a function that restores the old state, and ~ScopeGuard runs it if there
 * is one. The members of stEdit end in reverse order: the undo record closes first, then tracking
 * returns, and screen updating comes last.
 */
#include "addin/document/Guards.h"

#include "addin/document/IDocument.h"
#include "addin/document/WordApp.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/AddinBuild.h"

namespace WT {

ScopeGuard::~ScopeGuard()
{
    // An exception that left a destructor would end the program.
    try {
        if (m_restore)
            m_restore();
    } catch (const std::exception& failure) {
        qDebug("A setting of the word processor was not restored: %s", failure.what());
    }
}

stUndoRecord::stUndoRecord(UndoName name)
{
    // Builds for older hosts leave the steps to the word processor.
    if (!CurrentAddinBuild().groupsUndo)
        return;
    gWordApp->StartCustomRecord(LoadString(name));
    // Registered only after the start, so a start that fails leaves no record to end.
    atEnd([] { gWordApp->EndCustomRecord(); });
}

stWordWaitCursor::stWordWaitCursor()
{
    // The old cursor is read before the new one is set. Should setting it fail, the base is
    // already built, and its destructor still restores.
    atEnd([cursor = gWordApp->Cursor()] { gWordApp->SetCursor(cursor); });
    gWordApp->SetCursor(Word::Cursor::Wait);
}

stDisableScreenUpdating::stDisableScreenUpdating()
{
    atEnd([wasOn = gWordApp->ScreenUpdating()] { gWordApp->SetScreenUpdating(wasOn); });
    gWordApp->SetScreenUpdating(false);
}

stRestoreScreenUpdating::stRestoreScreenUpdating()
{
    atEnd([wasOn = gWordApp->ScreenUpdating()] { gWordApp->SetScreenUpdating(wasOn); });
    gWordApp->SetScreenUpdating(true);
    gWordApp->ScreenRefresh();
}

stEnableDraftView::stEnableDraftView(IDocument& document)
{
    const Word::ViewPtr view = document.GetWordDocument()->ActiveWindow()->View();
    const Word::ViewType type = view->Type();
    if (type != Word::ViewType::Outline && type != Word::ViewType::Master)
        return;
    atEnd([view, type, selected = document.GetSelection()->Range()] {
        view->SetType(type);
        if (selected->StoryType() != Word::StoryType::Comments)
            selected->Select();
    });
    view->SetType(Word::ViewType::Normal);
}

stDisableRevisionTracking::stDisableRevisionTracking(IDocument& document)
{
    const Word::DocumentPtr edited = document.GetWordDocument();
    const Word::ViewPtr view = edited->ActiveWindow()->View();
    const bool wasTracking = edited->TrackRevisions();
    atEnd([edited, view, wasTracking, revisions = view->RevisionsView()] {
        // Inside another such guard tracking is already off, and it stays off until the outer one
        // ends.
        if (wasTracking)
            edited->SetTrackRevisions(true);
        view->SetRevisionsView(revisions);
    });
    if (wasTracking)
        edited->SetTrackRevisions(false);
    view->SetRevisionsView(Word::RevisionsView::Final);
}

} // namespace WT
