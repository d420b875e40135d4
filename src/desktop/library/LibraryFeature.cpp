/*
 * Registers the window's commands and gives the document controller the function that makes a
 * library window from a path.
 */
#include "desktop/library/LibraryFeature.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/library/LibraryDocument.h"
#include "desktop/library/actions/ActionCommands.h"
#include "desktop/library/file/LibraryFile.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/ReferenceCommands.h"

void LibraryFeature::initialize()
{
    CommandRegistry::add({&kSaveACopy, &kEditReferences, &kRestoreFromTrash, &kMarkAsRead, &kMarkAsUnread,
                          &kShowSelected, &kHideSelected, &kQuickSearch, &kSortLibrary, &kShowHideGroups,
                          &kShowHidePreview, &kShowPreview, &kLayout});
    // The loop variable is a reference because the registry is given its address; a copy would be
    // gone after each round.
    for (const Command& command : kRate)
        CommandRegistry::add({&command});

    RegisterActionCommands();
    QMDocumentController::shared().setLibraryFactory(
        [](const CPath& path) -> std::unique_ptr<ILibraryWindow> {
            const auto database = LibraryFile::readFromFile(path);
            // A library that couldn't be read gives null instead of a window, as LibraryDocument
            // needs a database to be made at all.
            return database ? std::make_unique<LibraryDocument>(path, database) : nullptr;
        });
}
