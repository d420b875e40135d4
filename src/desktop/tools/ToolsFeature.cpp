/*
 * Connects the tool commands to what carries them out. initialize registers the commands; attach
 * then runs for a library window, creating that window's controllers and giving its CommandTarget
 * a handler and an enabling test for each command. The controllers do the work on references,
 * while the dialogs are made here, on the stack, for as long as one question takes. Controllers
 * that ask in the middle of their work are given a callback that shows the dialog and answers with
 * the choice.
 */
#include "desktop/tools/ToolsFeature.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/tools/ToolCommands.h"
#include "desktop/tools/duplicates/CFindDuplicatesController.h"
#include "desktop/tools/duplicates/FindDuplicatesDialogController.h"
#include "desktop/tools/fields/CChangeMoveFieldsController.h"
#include "desktop/tools/fields/QMChangeMoveFieldsController.h"
#include "desktop/tools/summaries/SummaryWindow.h"
#include "desktop/tools/text/CChangeTextController.h"
#include "desktop/tools/text/QMChangeTextController.h"
#include "desktop/tools/update/RecordUpdateDialogController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

namespace {

void attachChangeFields(ILibraryWindow& library, CommandTarget& target)
{
    // Both lambdas below hold this pointer, so the controller has to live as long as the target
    // can call them.
    auto* controller = new CChangeMoveFieldsController(library);
    target.handle(
        kChangeAndMoveFields,
        [&library, controller] {
            // When prepare refuses, nothing is asked. The change itself starts only once the
            // dialog is accepted.
            if (!controller->prepare())
                return;
            QMChangeMoveFieldsController dialog(library.window());
            if (dialog.exec() != QDialog::Accepted)
                return;
            // One dialog serves both kinds of work, and only the request that belongs to the
            // chosen kind is read.
            if (dialog.isMove())
                controller->moveFields(dialog.move());
            else
                controller->changeFields(dialog.change());
        },
        [controller] { return controller->isEnabled(); });
}

void attachChangeText(ILibraryWindow& library, CommandTarget& target)
{
    auto* controller = new CChangeTextController(library);
    target.handle(
        kChangeText,
        [&library, controller] {
            // The same order as for the fields: prepare, ask, and only then change.
            if (!controller->prepare())
                return;
            QMChangeTextController dialog(library.window());
            if (dialog.exec() == QDialog::Accepted)
                controller->changeText(dialog.request());
        },
        [controller] { return controller->isEnabled(); });
}

void attachFindDuplicates(ILibraryWindow& library, CommandTarget& target)
{
    // The library is the controller's QObject parent and so deletes it. The callback blocks until
    // the dialog closes, and answers with choice() rather than the result of exec().
    auto* controller = new CFindDuplicatesController(library, [&library](const DuplicatePair& pair) {
        FindDuplicatesDialogController dialog(pair, library.window());
        dialog.exec();
        return dialog.choice();
    });
    target.handle(
        kFindDuplicates, [controller] { controller->findDuplicates(); },
        [controller] { return controller->isEnabled(); });
}

// Neither summary tells of what an online search found.
void attachSummaries(ILibraryWindow& library, CommandTarget& target)
{
    // The handlers outlive this function, so they take a copy of the test, which itself refers to
    // the library only.
    const auto isLocal = [&library] { return library.displayMode() != DisplayMode::Online; };
    target.handle(
        kRecordSummary,
        [&library] {
            // The enabling test asks for exactly one selected reference, so the first is the one
            // meant.
            const RecordId id = library.GetSelectedRecordList()->GetRecordID(0);
            RunReportingFailures([&] {
                SummaryWindow(qLocalString("Record Summary"), RecordSummaryLines(id), library.window())
                    .exec();
            });
        },
        [&library, isLocal] { return isLocal() && library.selectedCount() == 1; });
    target.handle(
        kLibrarySummary,
        [&library] {
            // Gathering the lines happens inside too, so a failure to read the library is reported
            // just as one of the window would be.
            RunReportingFailures([&] {
                SummaryWindow(qLocalString("Library Summary"),
                              LibrarySummaryLines(*library.getUserDatabase()), library.window())
                    .exec();
            });
        },
        isLocal);
}

void attachRecordUpdate(ILibraryWindow& library, CommandTarget& target)
{
    // The controller calls back for an offered update and waits for the choice, as the search for
    // duplicates does for a pair.
    auto* controller = new CRecordUpdateController(library, [&library](const OfferedUpdate& offer) {
        RecordUpdateDialogController dialog(offer, library.window());
        dialog.exec();
        return dialog.choice();
    });
    target.handle(
        kFindUpdates, [controller] { controller->findUpdates(); },
        [controller] { return controller->isEnabled(); });
    // Puts the controller among the window's providers, so that other features can ask for updates
    // through IRecordUpdates without knowing its class.
    library.providers().provide<IRecordUpdates>(controller);
}

} // namespace

void ToolsFeature::initialize()
{
    // The registry is given addresses, which stay valid because the commands are constants with
    // static storage.
    CommandRegistry::add({&kChangeText, &kChangeAndMoveFields, &kFindDuplicates, &kFindUpdates,
                          &kRecordSummary, &kLibrarySummary});
}

void ToolsFeature::attach(ILibraryWindow& library)
{
    // The handlers go to the target of this one library, so their captures of it never serve
    // another window.
    CommandTarget& target = CommandTarget::of(&library);
    attachChangeFields(library, target);
    attachChangeText(library, target);
    attachFindDuplicates(library, target);
    attachSummaries(library, target);
    attachRecordUpdate(library, target);
}
