#include "desktop/pdf/PdfFeature.h"

#include "desktop/pdf/LibraryPdfSource.h"
#include "desktop/pdf/PdfCommands.h"
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/pane/PDFContainerController.h"
#include "desktop/shell/library/ILibraryWindow.h"

namespace {

// The library window's pane, which goes with the library.
class LibraryPdfPane : public QObject {
public:
    LibraryPdfPane(ILibraryWindow& library, PdfDocumentCache& cache)
        : QObject(&library), m_source(new LibraryPdfSource(library)), m_pane(cache.makePane(*m_source))
    {
        m_source->setPane(*m_pane);
        auto& controller = static_cast<PDFContainerController&>(*m_pane);
        m_pane->handleCommandsOn(&library);
        library.setPane(Pane::Pdf, m_pane->widget());
        connect(&controller, &PDFContainerController::titleChanged, this,
                [&library](const QString& title) { library.setPaneTitle(Pane::Pdf, title); });
    }

private:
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
    auto* cache = new PdfDocumentCache(&library);
    library.providers().provide<IPdfPanes>(cache);
    library.providers().provide<PdfDocumentCache>(cache);
    new LibraryPdfPane(library, *cache);
}
