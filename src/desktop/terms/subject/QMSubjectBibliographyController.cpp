/*
 * Shows a subject bibliography in a window and copies, saves, prints or previews it. The
 * controller holds the style, settings and terms; a change to any of them ends in regenerate,
 * which gives the view a new set of pages made from the controller. Copying the whole, saving and
 * printing don't read the view: they go through withWholeText, which writes the complete text anew
 * under a progress window. Printing and preview also share withPrinting, which sets up the
 * document and its page numbers.
 */
#include "desktop/terms/subject/QMSubjectBibliographyController.h"

#include "desktop/content/StylePopup.h"
#include "desktop/terms/subject/CProgressiveDS.h"
#include "desktop/terms/subject/IncrementalSubjectBibliography.h"
#include "desktop/terms/subject/SubjectBibliographyPages.h"
#include "desktop/terms/subject/SubjectBibliographyView.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/printing/CustomPrintingView.h"
#include "widgets/progress/QMProgressWindowController.h"
#include "widgets/styledtext/RecordedMimeData.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using PrintStream::OutputFormat;

namespace {

// The position is the file type's number: onSaveButton offers the types in this order, and saveAs
// takes the panel's choice as an index into it.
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
    // A reference to one of the view's six places, so the token assigned below goes into the view
    // itself. Location 1 with alignment 1 picks the center footer; an alignment other than 0 or 1
    // counts as right.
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
      m_view(new SubjectBibliographyView)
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
    m_view->setMinimumSize(fontMetrics().averageCharWidth() * 60, fontMetrics().lineSpacing() * 8);
    layout->addWidget(m_view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help);
    auto* preview = buttons->addButton(qLocalString("Print Pre&view..."), QDialogButtonBox::ActionRole);
    auto* print = buttons->addButton(qLocalString("&Print..."), QDialogButtonBox::ActionRole);
    auto* save = buttons->addButton(qLocalString("Save &As..."), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    // Return saves what the window shows, rather than pressing the first button after the style popup.
    MakeDefaultButton(*save);
    ResizeWithinScreen(*this, {820, 680});

    m_view->copyWhole = [this] {
        // Stays null when recording fails, and the caller then gets null. Otherwise release hands
        // the data over to the caller. It is recorded inside the callback because the source lives
        // no longer than that.
        std::unique_ptr<QMimeData> whole;
        withWholeText([&](CProgressiveDS& source) {
            RunReportingFailures([&] { whole = std::make_unique<RecordedMimeData>(source); });
        });
        return whole.release();
    };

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

// m_pages is destroyed with the members, before the base class deletes the child widgets, so the
// view would otherwise outlive the pages it points to.
QMSubjectBibliographyController::~QMSubjectBibliographyController()
{
    // The view lets go of the pages before they go.
    m_view->setPages(nullptr);
}

QTextBrowser& QMSubjectBibliographyController::textView() const
{
    return m_view->text();
}

void QMSubjectBibliographyController::regenerate()
{
    auto pages = std::make_unique<SubjectBibliographyPages>(m_controller);
    // When its first page can't be written, the window shows nothing, and the user has been told.
    RunReportingFailures([&] { m_view->setPages(pages.get()); });
    // Frees the old pages only now that the view has been given the new ones; the other way round,
    // it would still point to freed pages. The new ones are kept even after a failure, since the
    // view may have taken them already.
    m_pages = std::move(pages);
}

void QMSubjectBibliographyController::onStyleChanged(int index)
{
    // A picker cancelled keeps the style, and the layout that the Layout dialog gave it.
    const std::wstring chosen = m_stylePopup->currentText().toStdWString();
    if (index == 0 && chosen == m_controller.outputStyleName())
        return;
    // When the controller doesn't take the style, the pages shown stay.
    if (m_controller.SetOutputStyle(chosen, false))
        regenerate();
}

void QMSubjectBibliographyController::onLayoutButton()
{
    // showSetup is a hook that may be unset, in which case the button does nothing. Its true
    // result means that the layout was changed.
    if (showSetup && showSetup()) {
        // The setup may have switched the style, so the popup has to follow. This doesn't set off
        // onStyleChanged, which listens to the user's choices only.
        m_stylePopup->setOwnChoice(QString::fromStdWString(m_controller.outputStyleName()));
        regenerate();
    }
}

void QMSubjectBibliographyController::onTermsButton()
{
    if (showTerms && showTerms())
        regenerate();
}

bool QMSubjectBibliographyController::saveAs(const QString& path, int type)
{
    // A type outside the table goes to its nearest end: -1 saves as RTF, 7 as HTML. The cast gives
    // clamp three arguments of one type.
    const auto& fileType = kFileTypes[std::clamp(type, 0, static_cast<int>(std::size(kFileTypes)) - 1)];
    bool written = false;
    withWholeText([&](CProgressiveDS& source) { written = PrintToStream(source, fileType.format, path); });
    return written;
}

// Lends the source to the callback for the length of the call, so the callback must not keep it.
// The source is declared after the progress window that it points to, and so is destroyed first.
void QMSubjectBibliographyController::withWholeText(const std::function<void(CProgressiveDS&)>& use)
{
    // A temporary bibliography is made just to count the terms, which gives the progress its upper
    // end.
    QMProgressWindowController progress(qLocalString("Writing the subject bibliography..."), 0,
                                        IncrementalSubjectBibliography(m_controller).termCount());
    CProgressiveDS source(m_controller, &progress);
    use(source);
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
    // A cancelled panel writes nothing.
    if (const auto chosen = PresentFilePanel(panel))
        (void)saveAs(chosen.path().qstring(), chosen.type);
}

bool QMSubjectBibliographyController::printTo(QPagedPaintDevice& paper)
{
    bool printed = false;
    withPrinting([&](const CustomPrintingView& view) { printed = view.print(paper); });
    return printed;
}

// The document and view last only as long as the callback, which has to finish printing before it
// returns.
void QMSubjectBibliographyController::withPrinting(const std::function<void(const CustomPrintingView&)>& use)
{
    // Written as it prints, so that the pages made are let go of.
    QTextDocument document;
    // With undo on, the document would record each insertion and so hold on to text that has
    // already been printed.
    document.setUndoRedoEnabled(false);
    CustomPrintingView view(document);
    placePageNumbers(view, m_controller.settings);
    view.writeText = [&](PrintStream::IStream& stream) {
        withWholeText([&](CProgressiveDS& source) {
            // Begin starts the text and tells whether more follows; DoNext then runs until it
            // returns false, and not at all when Begin did.
            for (bool more = source.Begin(stream); more;)
                more = source.DoNext(stream);
        });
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
    // The preview asks again whenever it needs new pages, as after a change of paper size, and
    // each request writes the whole text afresh.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* paper) { (void)printTo(*paper); });
    preview.exec();
}
