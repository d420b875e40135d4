/*
 * Puts the reference commands into the registry and builds, for one library window, the objects
 * that carry them out. The controllers are created with `new` and never deleted here, because the
 * window they are given becomes their owner. Paste as plain text is handled on the table rather
 * than on the window: it hands over to the ordinary paste command and takes its enabled state from
 * there, so the two cannot disagree.
 */
#include "desktop/library/actions/ActionCommands.h"

#include "desktop/library/actions/AttachmentBatches.h"
#include "desktop/library/actions/ListSpellCheckSrc.h"
#include "desktop/library/actions/RecordTransfer.h"
#include "desktop/library/actions/ReferenceDragAndDrop.h"
#include "desktop/library/actions/ReferenceOutput.h"
#include "desktop/library/actions/SelectedAttachments.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"

void RegisterActionCommands()
{
    // The registry is given addresses, so a command listed here has to outlive its use there;
    // those in ActionCommands.h are constants with static storage.
    CommandRegistry::add({&kCopyFormatted, &kExport, &kCopyReferencesTo, &kEmailReference, &kFindMissingLinks,
                          &kPrint, &kPageSetup, &kAttachFile, &kOpenAttachment, &kSaveAttachmentAs,
                          &kRenamePdfs, &kConvertPdfLinks, &kAttachFigure, &kOpenFigure, &kConvertFigures,
                          &kOpenLink, &kOpenUrlLink, &kSpellCheck});
}

void CreateActionControllers(ILibraryWindow& library, QMLibraryView& table)
{
    library.providers().provide<IReferenceEmail>(new ReferenceOutput(library, table));
    new AttachmentBatches(library);
    new ListSpellCheckSrc(library);
    // These two come before ReferenceDragAndDrop, which is built with references to both.
    auto* transfer = new RecordTransfer(library);
    auto* attachments = new SelectedAttachments(library);
    new ReferenceDragAndDrop(library, table, *transfer, *attachments);

    // Only in the list: in a text field of the window it must not paste references.
    CommandTarget::of(&table).handle(
        kEditPasteAsPlainText, [&table] { CommandRouter::shared().run(kEditPaste.id, &table); },
        [&table] { return CommandRouter::shared().state(kEditPaste.id, &table).enabled; });
}
