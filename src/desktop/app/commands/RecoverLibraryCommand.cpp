/*
 * Registers one command, which asks for a damaged library and then for a place for the new one,
 * and has the engine's database extension copy what it can read. Either question answers with an
 * empty path when the user backs out, and that ends the command before anything is made. The
 * engine writes to a staged path, and the callback's true or false tells MakeLibraryInPlace
 * whether the result counts. The closing message with the number of records appears only when it
 * did.
 */
#include "desktop/app/commands/RecoverLibraryCommand.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"

namespace {

constexpr Command kRecoverLibrary{"tools.recoverLibrary", "&Recover Library..."};

CPath askForDamagedLibrary()
{
    const Alert introduction{.kind = Alert::Kind::Information,
                             .text = wLocalString("IDS_RECOVERMESSAGESTR_1") + L"\n\n" +
                                     wLocalString("IDS_RECOVERMESSAGESTR_2"),
                             .buttons = {wLocalString("OK"), wLocalString("Cancel")}};
    // Button 0 is OK, the first of the list above; any other answer gives the empty path that ends
    // the command.
    if (PresentAlert(introduction).button != 0)
        return {};
    const auto chosen =
        PresentFilePanel({.title = wLocalString("IDS_RECOVERMESSAGESTR_TITLE"),
                          .types = {{wLocalString("Quillmark Libraries"), {L"qmk", L"qmkp"}}}});
    return chosen ? LibraryFileOf(chosen.path()) : CPath();
}

CPath askForDestination(const CPath& source)
{
    std::wstring name = source.copy_unicode_item(CPath::item_name);
    // The addition goes before the last dot: if it were "-new", "Refs.qmk" would become
    // "Refs-new.qmk". A name without a dot makes rfind answer npos, which insert would reject with
    // an exception, so min lowers it to the length and the addition goes at the end.
    name.insert(std::min(name.rfind(L'.'), name.size()), wLocalString("IDS_RECOVERMESSAGESTR_3"));
    return NewLibraryPanel::runPicker(wLocalString("New Reference Library"),
                                      source.get_item(CPath::item_parent), name, source);
}

void doRecoverLibrary()
{
    const CPath source = askForDamagedLibrary();
    const CPath destination = source.empty() ? CPath() : askForDestination(source);
    if (destination.empty())
        return;

    // Declared outside the callback, since the closing message needs the count after the callback
    // has returned.
    int recovered = 0;
    const bool done = MakeLibraryInPlace(destination, [&](const CPath& staged) {
        const auto progress = Quillmark::CreateProgressCallback();
        progress->BeginProgressNoCancel(0, 0, Common::LocalString("Recovering Records"));
        const Status status =
            GetDatabaseExtension()->RecoverLibrary(source.utf8(), staged.utf8(), progress.get(), recovered);
        progress->EndProgress();
        // A cancelled recovery gets no error message, yet it still answers false below, so it
        // isn't taken for a finished library.
        if (status != Status::Ok && status != Status::Cancelled)
            PresentError(wLocalString("IDS_RECOVER_FAILED", source.wide()) + L"\n\n" +
                         OVServices::StatusMessage(status));
        return status == Status::Ok;
    });
    if (done)
        PresentAlert(
            {.kind = Alert::Kind::Information,
             .text = wLocalString("IDS_RECOVERMESSAGESTR_4", countText(recovered), destination.wide()) +
                     L"\n\n" + wLocalString("IDS_RECOVERMESSAGESTR_5")});
}

} // namespace

void RecoverLibraryCommand::initialize()
{
    CommandTarget::of(qApp).handle(kRecoverLibrary, doRecoverLibrary);
}
