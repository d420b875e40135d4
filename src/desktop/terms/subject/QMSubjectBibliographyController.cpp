#include "desktop/terms/subject/QMSubjectBibliographyController.h"

#include "desktop/content/StylePopup.h"
#include "desktop/terms/subject/CIStreamFacilitator.h"
#include "desktop/terms/subject/CProgressiveDS.h"
#include "desktop/terms/subject/IncrementalSubjectBibliography.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/printing/CustomPrintingView.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using PrintStream::OutputFormat;

namespace {

constexpr qint64 kSliceTime = 30; // In milliseconds: as much is written before the window takes input again.
constexpr int kFirstPageParagraphs = 60;

constexpr struct {
    const char* name;
    const wchar_t* extension;
    OutputFormat format;
} kFileTypes[] = {
    {"Rich Text Format", L"rtf", OutputFormat::Rtf},
    {"Text File", L"txt", OutputFormat::Utf8Text},
    {"HTML", L"htm", OutputFormat::Html},
};

// The numbers of the pages where the settings put them.
void placePageNumbers(CustomPrintingView& view, const SubjectBibController::Settings& settings)
{
    view.suppressFirst = settings.firstPageSpecial;
    if (!settings.numberPages)
        return;
    view.pageStart = settings.firstPageNumber;
    const bool header = settings.pageNumberLocation == 0;
    const int alignment = settings.pageNumberAlignment;
    QString& place = alignment == 0   ? (header ? view.leftHeader : view.leftFooter)
                     : alignment == 1 ? (header ? view.centerHeader : view.centerFooter)
                                      : (header ? view.rightHeader : view.rightFooter);
    place = PrintViewPageNumberToken;
}

} // namespace

QMSubjectBibliographyController::QMSubjectBibliographyController(SubjectBibController& controller,
                                                                 const QString& libraryName, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_stylePopup(new StylePopup(QString::fromStdWString(controller.outputStyleName()))),
      m_textView(new QTextBrowser),
      m_progress(new QProgressBar),
      m_stop(new QPushButton(qLocalString("&Stop"))),
      m_timer(new QTimer(this))
{
    setWindowTitle(qLocalString("Subject Bibliography - %@", libraryName));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    QMHelpContext::setSecretIdentity(this, "Subject Bibliography");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* styleLabel = new QLabel(qLocalString("Output &style:"));
    styleLabel->setBuddy(m_stylePopup);
    top->addWidget(styleLabel);
    top->addWidget(m_stylePopup, 1);
    auto* layoutButton = new QPushButton(qLocalString("&Layout..."));
    auto* termsButton = new QPushButton(qLocalString("&Terms..."));
    top->addWidget(layoutButton);
    top->addWidget(termsButton);
    layout->addLayout(top);
    m_textView->setMinimumSize(640, 480);
    layout->addWidget(m_textView, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_stop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help);
    auto* preview = buttons->addButton(qLocalString("Print Pre&view..."), QDialogButtonBox::ActionRole);
    auto* print = buttons->addButton(qLocalString("&Print..."), QDialogButtonBox::ActionRole);
    auto* save = buttons->addButton(qLocalString("Sa&ve As..."), QDialogButtonBox::ActionRole);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(820, 680);

    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { RunReportingFailures([this] { generateSome(); }); });
    connect(m_stop, &QPushButton::clicked, this, &QMSubjectBibliographyController::stopGenerating);
    connect(m_stylePopup, &QComboBox::activated, this, &QMSubjectBibliographyController::onStyleChanged);
    connect(layoutButton, &QPushButton::clicked, this, &QMSubjectBibliographyController::onLayoutButton);
    connect(termsButton, &QPushButton::clicked, this, &QMSubjectBibliographyController::onTermsButton);
    connect(preview, &QPushButton::clicked, this, &QMSubjectBibliographyController::onPrintPreviewButton);
    connect(print, &QPushButton::clicked, this, &QMSubjectBibliographyController::onPrintButton);
    connect(save, &QPushButton::clicked, this, &QMSubjectBibliographyController::onSaveButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    regenerate();
}

QMSubjectBibliographyController::~QMSubjectBibliographyController()
{
    // The view lets go of the documents before they go.
    m_textView->setDocument(nullptr);
}

void QMSubjectBibliographyController::regenerate()
{
    stopGenerating();
    m_run = std::make_unique<IncrementalSubjectBibliography>(m_controller);
    // Written off screen, since a view that follows every paragraph takes longer than the writing; the view
    // shows a copy of the first page meanwhile.
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    const PrintStream::PageLayout layout = m_controller.GetPageLayout();
    document->setDefaultFont(QFont(QString::fromStdWString(std::wstring(layout.defaultFont.font.text())),
                                   std::max<int>(layout.defaultFont.size, 6)));
    // The view takes the document only at the end: once a document has been laid out, it is laid out again
    // at every change.
    auto empty = std::make_unique<QTextDocument>();
    m_textView->setDocument(empty.get()); // Before the one that it shows goes.
    m_firstPage = std::move(empty);
    m_document = std::move(document);
    m_stream = std::make_unique<DocumentStream>(*m_document);
    m_facilitator = std::make_unique<CIStreamFacilitator>(*m_stream, layout.defaultFont);
    m_written = 0;
    m_progress->setRange(0, std::max(m_run->termCount(), 1));
    m_progress->setValue(0);
    m_progress->show();
    m_stop->show();
    m_timer->start();
}

bool QMSubjectBibliographyController::isGenerating() const
{
    return m_timer->isActive();
}

void QMSubjectBibliographyController::finishGenerating()
{
    while (isGenerating())
        generateSome();
}

void QMSubjectBibliographyController::generateSome()
{
    QElapsedTimer slice;
    slice.start();
    try {
        while (slice.elapsed() < kSliceTime) {
            const bool more = m_run->DoNext(*m_facilitator);
            m_written = m_run->writtenTerms();
            if (!more) {
                stopGenerating();
                return;
            }
        }
    } catch (...) {
        // What was written stays in the window.
        stopGenerating();
        throw;
    }
    m_progress->setValue(m_written);
    if (m_firstPage->isEmpty() && m_document->blockCount() >= kFirstPageParagraphs) {
        std::unique_ptr<QTextDocument> firstPage(m_document->clone());
        m_textView->setDocument(firstPage.get());
        m_firstPage = std::move(firstPage);
    }
}

void QMSubjectBibliographyController::stopGenerating()
{
    m_timer->stop();
    m_progress->hide();
    m_stop->hide();
    if (m_document && m_textView->document() != m_document.get())
        m_textView->setDocument(m_document.get());
}

void QMSubjectBibliographyController::onStyleChanged()
{
    if (m_controller.SetOutputStyle(m_stylePopup->currentText().toStdWString(), false))
        regenerate();
}

void QMSubjectBibliographyController::onLayoutButton()
{
    if (showSetup && showSetup())
        regenerate();
}

void QMSubjectBibliographyController::onTermsButton()
{
    if (showTerms && showTerms())
        regenerate();
}

bool QMSubjectBibliographyController::saveAs(const QString& path, int type)
{
    const auto& fileType = kFileTypes[std::clamp(type, 0, static_cast<int>(std::size(kFileTypes)) - 1)];
    QMProgressWindowController progress({}, 0, IncrementalSubjectBibliography(m_controller).termCount());
    CProgressiveDS source(m_controller, &progress);
    return PrintToStream(source, fileType.format, path);
}

void QMSubjectBibliographyController::onSaveButton()
{
    FilePanel panel{.kind = FilePanel::Kind::Save,
                    .title = wLocalString("Save As..."),
                    .purpose = "Subject Bibliography",
                    .name = wLocalString("Subject Bibliography"),
                    .parent = this};
    for (const auto& [name, extension, format] : kFileTypes)
        panel.types.push_back({wLocalString(name), {extension}});
    if (const auto chosen = PresentFilePanel(panel))
        (void)saveAs(chosen.path().qstring(), chosen.type);
}

bool QMSubjectBibliographyController::printTo(QPagedPaintDevice& paper)
{
    bool printed = false;
    withPrinting([&](const CustomPrintingView& view) { printed = view.print(paper); });
    return printed;
}

void QMSubjectBibliographyController::withPrinting(const std::function<void(const CustomPrintingView&)>& use)
{
    // Written as it prints, so that the pages made are let go of.
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    CustomPrintingView view(document);
    placePageNumbers(view, m_controller.settings);
    view.writeText = [&](const std::function<void()>& written) {
        DocumentStream stream(document);
        QMProgressWindowController progress({}, 0, IncrementalSubjectBibliography(m_controller).termCount());
        CProgressiveDS source(m_controller, &progress);
        for (bool more = source.Begin(stream); more; written())
            more = source.DoNext(stream);
    };
    use(view);
}

void QMSubjectBibliographyController::onPrintButton()
{
    withPrinting([this](const CustomPrintingView& view) { view.runPrintOperation(windowTitle(), this); });
}

void QMSubjectBibliographyController::onPrintPreviewButton()
{
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* paper) { (void)printTo(*paper); });
    preview.exec();
}
