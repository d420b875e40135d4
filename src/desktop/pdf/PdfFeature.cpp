/*
 * Connects the PDF pane to a library window. attach() makes one document cache for the library,
 * offers it to others as IPdfPanes and by its own type, and then builds the window's pane from it;
 * LibraryPdfPane joins source, pane, command and messages. The cache, the source and
 * LibraryPdfPane are QObject children of the library, which deletes them.
 */
#include "desktop/pdf/PdfFeature.h"

#include "desktop/pdf/LibraryPdfSource.h"
#include "desktop/pdf/PdfCommands.h"
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/pane/PDFContainerController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandTarget.h"

namespace {

// The library window's pane, which goes with the library.
class LibraryPdfPane : public QObject {
public:
    LibraryPdfPane(ILibraryWindow& library, PdfDocumentCache& cache)
        : QObject(&library),
          m_library(library),
          m_source(new LibraryPdfSource(library)),
          m_pane(cache.makePane(*m_source))
    {
        m_source->setPane(*m_pane);
        m_pane->handleCommandsOn(&library);
        library.setPane(Pane::Pdf, m_pane->widget());
        m_pane->onTitleChanged([&library](const QString& title) { library.setPaneTitle(Pane::Pdf, title); });
        CommandTarget::of(&library).handle(
            kPdfOpenFullScreen, [this] { openInReferenceWindow(); },
            [this] {
                // openInReferenceWindow uses the selected reference and the editors without
                // testing for them; this condition asks for both.
                return m_library.viewedRecord() && m_pane->widget()->isVisible() &&
                       m_library.providers().find<IReferenceEditors>();
            });
        library.messages().Listen<LibraryMayClose>(this, [this](LibraryMayClose& question) {
            // Once another listener has refused, the pane isn't asked any more. The cast holds
            // because PdfDocumentCache::makePane makes a PDFContainerController.
            question.refused = question.refused || !static_cast<PDFContainerController&>(*m_pane).mayClose();
        });
        // Nobody is there to ask, which saves.
        library.messages().Listen<StoreUnsavedWork>(this,
                                                    [this](StoreUnsavedWork&) { m_pane->saveIfChanged(); });
    }

private:
    // The reference window of the selected reference, with its PDF tab showing the PDF shown here.
    void openInReferenceWindow()
    {
        // The PDF shown and the reference are noted first, before opening a window can change
        // either.
        const int shown = m_pane->currentDocIdx();
        const RecordId id = m_library.viewedRecord();
        auto* editors = m_library.providers().find<IReferenceEditors>();
        editors->editReferences(*GetDatabaseService()->CreateRecordList(std::span(&id, 1)));
        IReferenceEditor* window = editors->getOpenRefWinCon(id);
        if (IPdfPane* pane = window ? window->pdfController() : nullptr) {
            window->OnActivatePDF();
            // The pane takes up the reference's attachments before an index into them is chosen.
            pane->sourceChanged();
            pane->selectPDFItem(shown);
        }
    }

    ILibraryWindow& m_library;
    LibraryPdfSource* m_source;
    std::unique_ptr<IPdfPane> m_pane;
};

} // namespace

void PdfFeature::initialize()
{
    for (const Command* command : kPdfCommands)
        CommandRegistry::add({command});
}

void PdfFeature::attach(ILibraryWindow& library)
{
    const CBasePtr<OVServices::IDatabase> database = library.getUserDatabase();
    // Without a database there is no data folder, and then stagingFolderFor gives no folder for
    // any file.
    auto* cache = new PdfDocumentCache(&library, database ? QString::fromStdString(database->GetDataFolder())
                                                          : QString());
    library.providers().provide<IPdfPanes>(cache);
    library.providers().provide<PdfDocumentCache>(cache);
    // Called without whileWritten: a replaced file that can't be opened loses its entry here,
    // rather than being kept as it was read.
    library.messages().Listen<LibraryFilesReplaced>(
        cache, [cache](LibraryFilesReplaced&) { cache->followReplacedFiles(); });
    new LibraryPdfPane(library, *cache);
}
