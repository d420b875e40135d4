#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/files/CDir.h"
#include "foundation/files/FileExtensions.h"
#include "gateway/Accessors.h"
#include "platform/events/EventEndpoint.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"

#include <QJsonArray>

#include <filesystem>

namespace {

// Without a library, why has been reported already.
QJsonValue nameOf(const ILibraryWindow* library, const CPath& path)
{
    if (!library)
        throw ScriptError("%1 could not be opened.", path.wide());
    return library->displayName();
}

ScriptAnswer openLibrary(const ScriptCall& call)
{
    const CPath path = call.path(call.direct());
    const FileKind kind = path.exists() ? KindOfFile(path) : FileKind::Other;
    // Other files may need the filter picker.
    if (path.exists() && kind == FileKind::Other)
        throw ScriptError("%1 is not a library. To read references from it, use import.", path.wide());
    const ILibraryWindow* library = QMDocumentController::shared().openDocumentWithContentsOfFile(path);
    // Their editors open, which are no libraries.
    if (!library && (kind == FileKind::Style || kind == FileKind::Filter || kind == FileKind::Connection))
        return {};
    return nameOf(library, path);
}

ScriptAnswer createLibrary(const ScriptCall& call)
{
    // The path of a folder would name a library beside it, after it.
    if (const std::filesystem::path named(call.direct());
        !named.has_filename() || named.filename() == "." || named.filename() == "..")
        throw ScriptError("new needs the name of the library's file, such as “%1”.",
                          (named / "Refs.qmk").lexically_normal().string());
    CPath path = call.path(call.direct());
    if (HasPathExtension(path, {L"qmkx"}))
        throw ScriptError(
            "new makes a library (.qmk) or a package (.qmkp). A compressed library is made from "
            "a library's window, with File > Compressed Library.");
    const bool asPackage = HasPathExtension(path, {L"qmkp"});
    if (!asPackage)
        path = stringByEnsuringPathExtension(path.wide(), L"qmk");
    if (path.exists())
        throw ScriptError("%1 already exists.", path.wide());
    if (const CPath folder = path.get_item(CPath::item_parent); !folder.is_directory())
        throw ScriptError("There is no folder %1.", folder.wide());
    if (asPackage && !CDir::create(path, false))
        throw ScriptError("IDS_LIBRARY_CREATION_FAILED", path.wide());
    if (asPackage)
        path += path.stem() + L".qmk";
    return nameOf(QMDocumentController::shared().newDocument(path), path);
}

// Once it is closed, what could not be stored on the way, as in a library moved since it was opened, is told
// beside the answer, as the close has been made.
ScriptAnswer closeLibrary(const ScriptCall& call)
{
    if (!QMDocumentController::shared().closeDocument(call.library("document")))
        throw ScriptError("The library can't be closed now.");
    GetDatabaseService()->AwaitClosing(); // A script may go on with the file itself.
    std::vector<std::wstring> told;
    {
        const ScopedAlertPresenter notices([&](const Alert& alert) {
            told.push_back(alert.text);
            std::ranges::replace(told.back(), L'\r', L'\n');
            return AlertAnswer{.button = DecliningButton(alert), .unattended = true};
        });
        FailureReporter::shared().handleReport();
    }
    for (std::wstring& text : told)
        FailureReporter::shared().reportFailure(0, std::move(text));
    return {};
}

ScriptAnswer documents(const ScriptCall&)
{
    QJsonArray names;
    for (const ILibraryWindow* library : QMDocumentController::shared().libraryDocuments())
        names.append(library->displayName());
    return names;
}

// Once the application has agreed, its links close before the answer can go, and qmscript waits for it
// to end.
ScriptAnswer quit(const ScriptCall&)
{
    CommandRouter::shared().run("file.quit", nullptr);
    if (Platform::EventEndpoint::shared().isListening())
        throw ScriptError("Quillmark did not quit.");
    return {};
}

} // namespace

ScriptCommands ApplicationScriptCommands()
{
    return {{"open", openLibrary},
            {"new", createLibrary},
            {"close", closeLibrary},
            {"documents", documents},
            {"quit", quit}};
}
