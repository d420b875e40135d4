/*
 * Connects the menu command, opened files and the watched folder to the import of a library. The
 * panel and an opened file both end in doImport, which sends a message and reads the answer from
 * it, so attach must have given the library its controller first. What the application shares is
 * set up in initialize, what belongs to one window in attach. The one trigger serves all the
 * attached libraries and hears of their opening and of changed PDF preferences.
 */
#include "desktop/import/ImportFeature.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/import/CImportController.h"
#include "desktop/import/QMImportExportController.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

using namespace Quillmark;

namespace {

constexpr Command kImport{"file.import", "&Import...", "", "document-import"};

// Asks for a filter when the format is unknown.
void doImport(ILibraryWindow& library, ImportSpec spec)
{
    ContentManagerFactory& content = ContentManagerFactory::shared();
    if (KindOfFile(spec.filterPath) == FileKind::Filter)
        content.files(ContentKind::Filter).setCurrentItem(QString::fromStdWString(spec.filterPath.stem()));
    // The request has its own copy of the spec, so what the controller changes in it doesn't reach
    // the second round below.
    ImportRequest request{.spec = spec};
    library.messages().Send(request);
    if (!request.unknownFormat)
        return;

    // The user may close the library's window while the picker is up, and the reference would then
    // dangle. The QPointer turns null instead.
    const QPointer<ILibraryWindow> stillOpen = &library;
    const QString filter = content.showPicker(
        ContentKind::Filter, library.window(),
        qLocalString("IDS_IMPORT_CHOOSE_FILTER", spec.filePath.copy_unicode_item(CPath::item_name)));
    if (filter.isEmpty() || !stillOpen)
        return;
    spec.importOption = ImportOption::Filter;
    spec.filterPath = content.files(ContentKind::Filter).pathOf(filter);
    // With Filter in place of Detect the controller no longer answers that the format is unknown,
    // so this goes one level deep at most.
    doImport(library, spec);
}

void runImportPanel(ILibraryWindow& library)
{
    const QPointer<ILibraryWindow> stillOpen = &library;
    QMImportExportController accessory;
    const FilePanelAnswer chosen = PresentFilePanel({.kind = FilePanel::Kind::OpenFileOrFolder,
                                                     .title = wLocalString("Import"),
                                                     .button = wLocalString("Import"),
                                                     .purpose = "Import",
                                                     .accessory = &accessory,
                                                     .parent = library.window()});
    // The options are read after the panel has closed, so the accessory must outlive it. After a
    // cancelled panel they aren't read, and the stored defaults stay as they were.
    if (chosen && stillOpen)
        doImport(library, accessory.getImportSpec(chosen.path()));
}

ILibraryWindow* importOpenedFile(const CPath& file)
{
    QMDocumentController& documents = QMDocumentController::shared();
    QPointer<ILibraryWindow> library = documents.frontDocument();
    if (!library) {
        const CPath chosen = documents.runModalOpenPanel();
        // This function is itself the opener for FileKind::Other, so a choice of that kind would
        // lead back here instead of to a library.
        if (!chosen.empty() && KindOfFile(chosen) != FileKind::Other)
            library = documents.openDocumentWithContentsOfFile(chosen);
    }
    if (library)
        doImport(*library, {.filePath = file});
    // Null if the user chose no library, or if its window was closed during the import.
    return library;
}

} // namespace

void ImportFeature::initialize()
{
    CommandRegistry::add({&kImport});
    QMDocumentController::shared().setOpener(FileKind::Other, importOpenedFile);
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](const PreferencesChanged& change) {
            if (change.has(PreferencePanel::PdfHandling))
                m_trigger.Configure();
        });
}

void ImportFeature::attach(ILibraryWindow& library)
{
    auto* controller = new CImportController(library);
    library.providers().provide<CImportController>(controller);
    // Both handlers keep hold of the window and its controller, so these must live as long as the
    // command can be called.
    CommandTarget::of(&library).handle(
        kImport, [&library] { runImportPanel(library); }, [controller] { return controller->canImport(); });
    library.messages().Listen<LibraryOpened>(this,
                                             [this](const LibraryOpened&) { m_trigger.OnOpenLibrary(); });
}
