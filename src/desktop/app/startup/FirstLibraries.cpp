/*
 * Chooses what to open at launch. The preference is consulted only when no named file leads to a
 * library and the document controller can open libraries; the named files follow in two passes,
 * both through openDocumentWithContentsOfFile.
 */
#include "desktop/app/startup/FirstLibraries.h"

#include "desktop/app/commands/FileCommands.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/documents/RecentLibraries.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandRouter.h"

namespace {

// The values of iLastSelectedLibraryAction; any other opens nothing.
enum LibraryAction { kMostRecent = 0, kListed = 1, kAsk = 2 };

constexpr const char* kDefaultLibraryName = "My Quillmark Library.qmk";

// Tries the first recent library, then the default one in the content folder, which is created if
// it does not exist. With a recent list whose front fails and is the default library itself,
// nothing more is tried.
void openMostRecent(QMDocumentController& documents)
{
    const std::vector<CPath> recent = RecentLibraries::paths();
    if (!recent.empty() && documents.openDocumentWithContentsOfFile(recent.front()))
        return;
    const CPath library = CSystemPath(CSystemPath::content_root) / kDefaultLibraryName;
    if (!library.exists())
        documents.newDocument(library);
    else if (recent.empty() || recent.front() != library.canonical()) // Else it has just failed.
        documents.openDocumentWithContentsOfFile(library);
}

void openByPreference(QMDocumentController& documents)
{
    switch (Common::Preferences::iLastSelectedLibraryAction) {
    case kMostRecent: openMostRecent(documents); break;
    case kListed:
        for (const QString& path : PreferenceDomain::application().strings("DefaultLibraries"))
            documents.openDocumentWithContentsOfFile(path);
        break;
    case kAsk: CommandRouter::shared().run(kOpenLibrary.id, nullptr); break;
    }
}

// Decides both whether the preference is skipped and in which pass a file is opened.
bool leadsToLibrary(const CPath& file)
{
    using enum FileKind;
    const FileKind kind = KindOfFile(file);
    return kind == Library || kind == LibraryPackage || kind == TeamLibrary || kind == CompressedLibrary ||
           kind == IndexedRecord;
}

} // namespace

void OpenFirstLibraries(const std::vector<CPath>& files)
{
    QMDocumentController& documents = QMDocumentController::shared();
    // With no files at all none_of is true, so a plain launch goes by the preference.
    if (std::ranges::none_of(files, leadsToLibrary) && documents.canOpenLibraries())
        openByPreference(documents);
    // The libraries first, so that a file to import has one to go to.
    for (const bool libraries : {true, false}) {
        // The order of the names is kept within a pass: an import file followed by two libraries
        // opens as first library, second library, import file.
        for (const CPath& file : files) {
            if (leadsToLibrary(file) == libraries)
                documents.openDocumentWithContentsOfFile(file);
        }
    }
}
