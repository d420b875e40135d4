#include "desktop/manuscript/FormatPaper.h"

#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/manuscript/RecentPapers.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>
#include <QFileInfo>

namespace {

constexpr Command kFormatPaper{"tools.formatPaper", "&Format Paper", "", "", Command::Kind::Submenu};

bool canScan()
{
    const ILibraryWindow* library = QMDocumentController::shared().frontDocument();
    return library && library->displayMode() != DisplayMode::Online;
}

} // namespace

void FormatPaper::initialize()
{
    CommandTarget::of(qApp).handleSubmenu(
        kFormatPaper, [this] { return buildFormatPaperSubmenus(); },
        [](CommandState& state) { state.enabled = canScan(); });
}

void FormatPaper::willQuit()
{
    delete m_batch;
}

std::vector<MenuEntry> FormatPaper::buildFormatPaperSubmenus()
{
    const bool isOpen = m_batch && m_batch->isVisible();
    std::vector<MenuEntry> entries{{.title = qLocalString(isOpen ? "&Scan Next..." : "&RTF Document Scan..."),
                                    .run = [this] { openDocument(); },
                                    .titleHasKey = true},
                                   {}};
    const QStringList papers = RecentPapers();
    const auto nameOf = [](const QString& paper) { return QFileInfo(paper).fileName(); };
    for (const QString& paper : papers) {
        // Two of one name are told apart by their paths, as in Open Recent.
        const bool ambiguous = std::ranges::count(papers, nameOf(paper), nameOf) > 1;
        entries.push_back({ambiguous ? paper : nameOf(paper), [this, paper] { scan(paper); }});
    }
    return entries;
}

void FormatPaper::openDocument()
{
    if (const auto chosen = QMRTFDocScanController::choosePaper())
        scan(*chosen);
}

void FormatPaper::scan(const CPath& paper)
{
    if (!m_batch || !m_batch->isVisible()) {
        delete m_batch;
        m_batch = new QMRTFDocScanController;
        m_batch->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_batch, &QMRTFDocScanController::scanNextRequested, this, &FormatPaper::openDocument);
    }
    if (m_batch->processDocumentFile(paper))
        BringToFront(m_batch);
}
