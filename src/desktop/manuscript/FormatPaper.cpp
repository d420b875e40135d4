#include "desktop/manuscript/FormatPaper.h"

#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kFormatPaper{"tools.formatPaper", "&Format Paper", "", "", Command::Kind::Submenu};
constexpr std::string_view kRecentPapersKey = "filesFormattedPapers";
constexpr int kMaxRecentPapers = 10;

void formattedPapersToPrefs(const QStringList& papers)
{
    PreferenceDomain::application().setValue(kRecentPapersKey,
                                             papers.isEmpty() ? QVariant() : papers.join(';'));
}

// Those that still exist, the most recent first.
QStringList formatedPapersFromPrefs()
{
    QStringList papers =
        PreferenceDomain::application().string(kRecentPapersKey).split(';', Qt::SkipEmptyParts);
    if (papers.removeIf([](const QString& paper) { return !QFileInfo::exists(paper); }) > 0)
        formattedPapersToPrefs(papers);
    return papers;
}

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
    const QStringList papers = formatedPapersFromPrefs();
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
    if (!m_batch->processDocumentFile(paper))
        return;
    BringToFront(m_batch);
    QStringList papers = QStringList{paper.qstring()} + formatedPapersFromPrefs();
    papers.removeDuplicates();
    formattedPapersToPrefs(papers.mid(0, kMaxRecentPapers));
}
