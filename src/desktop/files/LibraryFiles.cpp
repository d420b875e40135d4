/*
 * Connects whole-library files to the application: how each kind opens, and the commands that
 * compress a library or move it into a package. initialize registers the commands and one opener
 * per file kind; the openers settle on a path first, converting or expanding as needed, and pass
 * it to openIfAny. attach binds the commands to one library window, with the conditions under
 * which they are enabled. In these steps an empty path stands for a declined or failed one, and
 * ends the work without another message.
 */
#include "desktop/files/LibraryFiles.h"

#include "desktop/files/CompressRecsDlgController.h"
#include "desktop/files/LibraryConversion.h"
#include "desktop/shell/documents/FileMoves.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "platform/Workspace.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kCompressedLibrary{"file.compressedLibrary", "Compressed &Library (.qmkx)...", "",
                                     "archive-insert"};
constexpr Command kSaveAsPackage{"file.saveAsPackage", "Save as Pac&kage", "", "package"};

// Null tells the caller that no window was opened. An empty path comes from a conversion or
// expansion that was declined or has failed.
ILibraryWindow* openIfAny(const CPath& library)
{
    return library.empty() ? nullptr : QMDocumentController::shared().openLibrary(library);
}

ILibraryWindow* openConverting(const CPath& path)
{
    return openIfAny(LibraryConversion::needsConversion(path) ? LibraryConversion::convertOnOpening(path)
                                                              : path);
}

CPath PromptCompressedLibrary(const ILibraryWindow& library)
{
    const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Save,
                                          .title = wLocalString("Save as Compressed Library (*.qmkx)"),
                                          .folder = CSystemPath(CSystemPath::content_root),
                                          .name = CPath(library.getDatabase()->GetPath()).stem() + L".qmkx",
                                          .types = {{wLocalString("Compressed Libraries"), {L"qmkx"}}},
                                          .parent = library.window()});
    return chosen ? chosen.path() : CPath();
}

void OnFileSendMail(ILibraryWindow& library)
{
    CompressRecsDlgController dialog(library);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CompressionChoice choice = dialog.choice();
    // Only a choice that carries a record set can be found empty here; one without a set goes on
    // to the save panel.
    if (choice.records && choice.records->GetCount() == 0) {
        PresentError(wLocalString("IDS_SEL_GROUP_EMPTY"), library.window());
        return;
    }
    const CPath archive = PromptCompressedLibrary(library);
    // The order matters: the archive is written before the mail option is looked at, so without
    // mailing the saved file is the whole result.
    if (archive.empty() || !CreateCompressedLibrary(*library.getDatabase(), choice, archive) ||
        !dialog.emailCompressedLibrary())
        return;
    // The callback holds its own copy of the path, as it may run after this function has returned.
    Platform::Workspace::composeMail({.attachments = {archive.qstring()}}, [archive] {
        PresentError(wLocalString("IDS_COMPRESSED_LIBRARY_NOT_MAILED", archive.wide()));
    });
}

// Moves the library into a new package folder, or puts everything back and answers false.
bool moveIntoPackage(const CPath& file, const CPath& package)
{
    if (!CDir::create(package, false))
        return false;
    FileMoves moves;
    if (moves.moveLibrary(file, package / file.get_item(CPath::item_name))) {
        moves.commit();
        return true;
    }
    // The roll-back comes first, since rmdir leaves a folder that still holds files.
    moves.rollBack();
    QDir().rmdir(package.qstring()); // Only if it is empty.
    return false;
}

// The library closes for the move, and opens again where it then is.
void OnFileSendPackage(ILibraryWindow& library)
{
    // Both paths are taken before the document closes, because the library is not touched after
    // that. For "Refs.qmk" the package is "Refs.qmkp" in the same folder.
    const CPath file = library.getUserDatabase()->GetPath();
    const CPath package = file.get_item(CPath::item_parent) / (file.stem() + L".qmkp");
    if (package.exists()) {
        PresentError(wLocalString("The package \"%@\" already exists", package.wide()), library.window());
        return;
    }
    // When the document stays open, nothing has been moved yet and the command just ends.
    if (!QMDocumentController::shared().closeDocument(library))
        return;
    GetDatabaseService()->AwaitClosing(); // Its file is moved whole.
    const bool moved = moveIntoPackage(file, package);
    // A failed move opens the library again from its old path, before the alert tells of the
    // failure.
    openIfAny(moved ? package : file);
    if (!moved)
        PresentError(wLocalString("IDS_PACKAGE_FAILED", file.copy_unicode_item(CPath::item_name)));
}

} // namespace

void LibraryFiles::initialize()
{
    CommandRegistry::add({&kCompressedLibrary, &kSaveAsPackage});
    QMDocumentController& documents = QMDocumentController::shared();
    documents.setOpener(FileKind::Library, openConverting);
    documents.setOpener(FileKind::LibraryPackage, openConverting);
    // No openConverting here: the expansion has already converted an older library before
    // installing it.
    documents.setOpener(FileKind::CompressedLibrary,
                        [](const CPath& archive) { return openIfAny(ExpandCompressedLibrary(archive)); });
}

void LibraryFiles::attach(ILibraryWindow& library)
{
    const CPath file = library.getUserDatabase()->GetPath();
    CommandTarget& target = CommandTarget::of(&library);
    // Neither in the online mode, whose library is the one that holds what an online search found.
    const auto isLocal = [&library] { return library.displayMode() != DisplayMode::Online; };
    target.handle(
        kCompressedLibrary, [&library] { OnFileSendMail(library); },
        [&library, isLocal] { return isLocal() && library.getDatabase()->GetRecordCount() > 0; });
    target.handle(
        kSaveAsPackage, [&library] { OnFileSendPackage(library); },
        [&library, isLocal, inPackage = PackageOrFileOf(file) != file] {
            return isLocal() && !inPackage && !library.IsReadOnly();
        });
}
