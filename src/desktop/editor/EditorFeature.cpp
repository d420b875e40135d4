/*
 * Registers the editing commands, gives each library window its ReferenceEditors, and answers Go
 * To for the window that is active. The Go To controller is made at its first use, serves the
 * later ones, and is dropped at quit.
 */
#include "desktop/editor/EditorFeature.h"

#include "desktop/editor/EditorCommands.h"
#include "desktop/editor/ReferenceEditors.h"
#include "desktop/editor/commands/QMGoToDialogController.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

EditorFeature::EditorFeature() = default;

// Has to be defined where QMGoToDialogController is a complete type, since the unique_ptr deletes
// it.
EditorFeature::~EditorFeature() = default;

void EditorFeature::initialize()
{
    CommandRegistry::add({&kNewReference, &kSave, &kRevert, &kPageSetup, &kPrint, &kNextReference,
                          &kPreviousReference, &kMarkAsRead, &kMarkAsUnread, &kSpellCheck,
                          &kEditPasteAsPlainText});
    CommandRegistry::add({&kAttachFile, &kOpenAttachment, &kSaveAttachmentAs, &kRenameAttachment,
                          &kRenamePdfs, &kConvertPdfLinks, &kAttachFigure, &kOpenFigure, &kConvertFigures,
                          &kOpenLink, &kOpenUrlLink});
    // OnSearchGoTo() dereferences the table without a check, so this condition must go on asking
    // for one.
    CommandTarget::of(qApp).handle(
        kGoTo, [this] { OnSearchGoTo(); },
        [] { return QMGoToDialogController::tableIn(QApplication::activeWindow()) != nullptr; });
}

void EditorFeature::attach(ILibraryWindow& library)
{
    // The constructor makes the library its parent, which deletes it.
    new ReferenceEditors(library);
}

void EditorFeature::willQuit()
{
    m_goTo.reset();
}

void EditorFeature::OnSearchGoTo()
{
    if (!m_goTo)
        m_goTo = std::make_unique<QMGoToDialogController>();
    m_goTo->showGoToDialog(*QMGoToDialogController::tableIn(QApplication::activeWindow()));
}
