/*
 * Puts the library commands of the File menu in place and keeps the list of recent libraries up to
 * date. Once started, the feature listens to the document controller, which reports libraries as
 * they open and close, and the submenu is built from the paths noted then. Whichever way the user
 * picks a file, the controller does the opening or creating.
 */
#include "desktop/app/commands/FileCommands.h"

#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/documents/RecentLibraries.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kOpenRecent{"file.openRecent", "Open &Recent", "", "document-open-recent",
                              Command::Kind::Submenu};

void newDocument()
{
    const CPath folder = PreferenceDomain::application().string("LastSaveDir");
    const CPath path = NewLibraryPanel::runPicker(wLocalString("New Reference Library"), folder,
                                                  wLocalString("Untitled Library"));
    // An empty path means that no file was chosen, so nothing is created.
    if (!path.empty())
        QMDocumentController::shared().newDocument(path, QMDocumentController::Replacing::Agreed);
}

void openDocument()
{
    if (const CPath path = QMDocumentController::shared().runModalOpenPanel(); !path.empty())
        QMDocumentController::shared().openDocumentWithContentsOfFile(path);
}

std::vector<MenuEntry> recentEntries()
{
    const std::vector<CPath> paths = RecentLibraries::paths();
    const auto nameOf = [](const CPath& path) { return QFileInfo(path.qstring()).fileName(); };
    std::vector<MenuEntry> entries;
    for (const CPath& path : paths) {
        // Libraries that share a file name are told apart by their full paths: with /a/Refs and
        // /b/Refs the count is 2 and both show the path, while a lone /a/Thesis shows as Thesis.
        const bool ambiguous = std::ranges::count(paths, nameOf(path), nameOf) > 1;
        entries.push_back({ambiguous ? path.qstring() : nameOf(path),
                           [path] { QMDocumentController::shared().openDocumentWithContentsOfFile(path); }});
    }
    // The blank entry parts the files from Clear Menu, so an empty list goes without it and shows
    // only the disabled Clear Menu.
    if (!entries.empty())
        entries.emplace_back();
    entries.push_back({.title = qLocalString("&Clear Menu"),
                       .run = RecentLibraries::clear,
                       .enabled = !paths.empty(),
                       .titleHasKey = true});
    return entries;
}

} // namespace

void FileCommands::start()
{
    const QMDocumentController& documents = QMDocumentController::shared();
    // Where libraries can't be opened, none of the three commands gets a handler and nothing is
    // noted as recent.
    if (!documents.canOpenLibraries())
        return;
    connect(&documents, &QMDocumentController::libraryOpened, this, RecentLibraries::note);
    connect(&documents, &QMDocumentController::libraryClosed, this, RecentLibraries::note);

    CommandTarget& commands = CommandTarget::of(qApp);
    commands.handle(kNewLibrary, newDocument);
    commands.handle(kOpenLibrary, openDocument);
    commands.handleSubmenu(kOpenRecent, recentEntries);
}
