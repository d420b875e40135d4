#include "desktop/manuscript/QMRTFDocScanController.h"

#include "desktop/content/StylePopup.h"
#include "desktop/manuscript/RecentPapers.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/CGlobalStyleSettings.h"
#include "platform/Folders.h"
#include "services/IDatabaseService.h"
#include "services/IManuscriptScanService.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/numbers/NumberFieldValidator.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <filesystem>

using Category = CScanPaperResults::Category;
using Quillmark::CreateProgressCallback;

namespace {

constexpr std::pair<Category, const char*> kFilterTitles[] = {
    {Category::Matched, "&Matched citations: %1"},
    {Category::Unmatched, "&Unmatched citations: %1"},
    {Category::Ambiguous, "&Ambiguous citations: %1"},
};

} // namespace

QMRTFDocScanController::QMRTFDocScanController()
    : m_scannedPaper(GetManuscriptScanService()->CreateScannedPaper()),
      m_table(new QMKeyFriendlyTable),
      m_startWith(new QLineEdit("1"))
{
    setCloseTitle("&Close Matches");
    // Escape does what Cancel does, as in a dialog: the batch is let go of, and nothing is formatted.
    CloseOnEscape(*this);
    QMHelpContext::setSecretIdentity(this, "RTF Document Scan");
    m_table->setModel(&m_results);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(CScanPaperResults::CitationColumn,
                                                      QHeaderView::Stretch);

    setCentralWidget(new QWidget);
    auto* layout = new QVBoxLayout(centralWidget());
    layout->addLayout(createFilters());
    layout->addWidget(m_table, 1);
    layout->addLayout(createOptions());
    layout->addLayout(createButtons());
    ResizeWithinScreen(*this, {680, 480});
    move(screen()->availableGeometry().center() - rect().center());

    connect(m_table, &QAbstractItemView::doubleClicked, m_lookupButton, &QPushButton::click);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QMRTFDocScanController::doLookupSelectionCheck);
    connect(&m_results, &QAbstractItemModel::modelReset, this,
            &QMRTFDocScanController::doLookupSelectionCheck);
}

QLayout* QMRTFDocScanController::createFilters()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    for (const auto& [category, title] : kFilterTitles) {
        QCheckBox* box = m_filters[category] = new QCheckBox;
        connect(box, &QCheckBox::toggled, this,
                [this, category](bool shown) { m_results.setShown(category, shown); });
        row->addWidget(box);
    }
    row->addStretch();
    return row;
}

QLayout* QMRTFDocScanController::createOptions()
{
    // Before the validator, which hears of the end of the editing after this.
    connect(m_startWith, &QLineEdit::returnPressed, this, [this] { m_startTyped = m_startWith->text(); });
    NumberFieldValidator::addTextField(m_startWith, {.defaultValue = 1});
    m_startWith->setMaximumWidth(fontMetrics().averageCharWidth() * 10);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(qLocalString("Output st&yle:"), new StylePopup);
    form->addRow(qLocalString("Start with &bibliography number:"), m_startWith);
    return form;
}

QLayout* QMRTFDocScanController::createButtons()
{
    auto* row = new QHBoxLayout;
    const auto add = [&](const char* title, const char* name, std::function<void()> action) {
        auto* button = new QPushButton(qLocalString(title));
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this,
                [action = std::move(action)] { RunReportingFailures(action); });
        row->addWidget(button);
        return button;
    };
    m_lookupButton = add("&Lookup", "lookup", [this] { onBnClickedLookup(); });
    add("Re&scan", "rescan", [this] { RescanUpdate(); });
    add("Scan &Next...", "scanNext", [this] { emit scanNextRequested(); });
    row->addStretch();
    add("Cancel", "cancel", [this] { close(); });
    m_formatButton = add("F&ormat...", "format", [this] { onBnClickedFormat(); });
    MakeDefaultButton(*m_formatButton);
    return row;
}

// A window, not a dialog, whose default button Return reaches only by this: from the list and the fields,
// which pass it on, as in a dialog. A start number that was out of range has just been put right and the user
// told, and isn't formatted with.
void QMRTFDocScanController::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        !m_formatButton->isEnabled()) {
        AppWindow::keyPressEvent(event);
        return;
    }
    event->accept();
    if (focusWidget() != m_startWith || m_startWith->text() == m_startTyped)
        m_formatButton->click();
}

// The engine's message says what went wrong, but not with which of the batch's files, nor, for a file that
// it can't read, why: the file's first bytes tell what it is.
bool QMRTFDocScanController::reportFailure(Status status, const std::wstring& what, const CPath& file)
{
    if (status == Status::Ok || status == Status::Cancelled)
        return status == Status::Ok;
    std::wstring why = OVServices::StatusMessage(status);
    if (QFile paper(file.qstring()); status == Status::ScanInvalidFormat && paper.open(QIODevice::ReadOnly)) {
        const QByteArray start = paper.read(5);
        why = start.startsWith("{\\rtf")
                  ? wLocalString("It is an RTF file that breaks off before its end, as a "
                                 "file that was cut short does.")
              : start.startsWith("PK\x03\x04")
                  ? wLocalString("It is a zip archive, but not an OpenDocument text whose text can be read: "
                                 "it may be damaged, or another kind of document.")
                  : wLocalString("It is neither an RTF file nor an OpenDocument text (.odt), the two kinds "
                                 "of paper that can be scanned.");
    }
    PresentError(what + L"\n\n" + why, this);
    return false;
}

std::optional<CPath> QMRTFDocScanController::choosePaper()
{
    const auto chosen =
        PresentFilePanel({.title = wLocalString("Scan a Paper"),
                          .types = {{wLocalString("RTF and OpenDocument Texts"), {L"rtf", L"odt"}}}});
    return chosen ? std::optional(chosen.path()) : std::nullopt;
}

std::wstring QMRTFDocScanController::Paper::named() const
{
    return known.empty() ? fileName() : known.wide();
}

std::wstring QMRTFDocScanController::Paper::fileName() const
{
    return (known.empty() ? scanned : known).get_item(CPath::item_name).wide();
}

bool QMRTFDocScanController::processDocumentFile(const CPath& path)
{
    if (!addPaper({path, path}))
        return false;
    AddRecentPaper(path);
    return true;
}

bool QMRTFDocScanController::addPaper(Paper paper)
{
    if (!reportFailure(m_scannedPaper->ScanFile(paper.scanned.utf8(), CreateProgressCallback().get()),
                       wLocalString("“%@” could not be scanned.", paper.named()), paper.scanned))
        return false;
    m_papers.push_back(std::move(paper));
    BackendUpdate();
    // A number out of range gives way to the one that the batch had when this paper joined it, rather than to
    // the first number.
    const NumberFieldValidator::Rule rule;
    const int start = NumberFieldValidator::validatedNumber(*m_startWith).value_or(1);
    NumberFieldValidator::addTextField(
        m_startWith, {.defaultValue = start >= rule.minimum && start <= rule.maximum ? start : 1});
    return true;
}

void QMRTFDocScanController::BackendUpdate()
{
    QStringList names;
    for (const Paper& paper : m_papers)
        names << QString::fromStdWString(paper.fileName());
    m_results.setResults(m_scannedPaper->GetScanResults(), names);
    for (const auto& [category, title] : kFilterTitles) {
        const int total = m_results.total(category);
        m_filters[category]->setText(qLocalString(title, total));
        m_filters[category]->setChecked(total > 0);
        m_filters[category]->setEnabled(total > 0);
    }
    setWindowTitle(names.join(','));
}

bool QMRTFDocScanController::RescanUpdate()
{
    const Status status = m_scannedPaper->Rescan(CreateProgressCallback().get());
    const auto unreadable = std::ranges::find_if(
        m_papers, [](const Paper& paper) { return !QFileInfo(paper.scanned.qstring()).isReadable(); });
    if (!reportFailure(status, unreadable == m_papers.end()
                                   ? wLocalString("The papers could not be scanned again.")
                                   : wLocalString("“%@” could not be scanned again.", unreadable->named())))
        return false;
    BackendUpdate();
    return true;
}

void QMRTFDocScanController::doLookupSelectionCheck()
{
    m_lookupButton->setEnabled(m_table->selectionModel()->hasSelection());
}

void QMRTFDocScanController::onBnClickedLookup()
{
    std::vector<RecordId> ids;
    for (int row = 0; row < m_results.rowCount(); ++row) {
        if (m_table->selectionModel()->isRowSelected(row))
            std::ranges::copy(m_results.getResult(row).records, std::back_inserter(ids));
    }
    if (!ids.empty())
        Controller::MessageBus::application().Send(
            DisplayRecordsInLibraries{.records = GetDatabaseService()->CreateRecordList(ids)});
}

bool QMRTFDocScanController::warnFormat()
{
    std::wstring warning;
    if (m_results.total(Category::Ambiguous) > 0)
        warning += wLocalString("Found ambiguous citations matching more than one reference. ");
    if (m_results.total(Category::Unmatched) > 0)
        warning += wLocalString("Found unmatched citations. ");
    constexpr int kOkButton = 1;
    return warning.empty() ||
           PresentAlert({.text = warning + wLocalString("Do you wish to continue formatting anyway?"),
                         .buttons = {wLocalString("Cancel"), wLocalString("OK")},
                         .parent = this})
                   .button == kOkButton;
}

void QMRTFDocScanController::onBnClickedFormat()
{
    const std::wstring style = CGlobalStyleSettings::GetInstance().GetOutputStyle();
    m_scannedPaper->SetStyleName(Common::ToUTF8(style));
    if (!RescanUpdate())
        return;
    m_scannedPaper->SetStartNumber(m_startWith->text().toInt());
    if (!warnFormat())
        return;
    for (int index = 0; index < std::ssize(m_papers); ++index) {
        const Paper paper = m_papers[index];
        const std::optional<CPath> copy = askForCopy(paper, style);
        // The papers after one that fails are left, as the same would likely befall them.
        if (copy &&
            !reportFailure(m_scannedPaper->FormatPaper(index, copy->utf8(), CreateProgressCallback().get()),
                           wLocalString("The formatted copy of “%@” could not be written to “%@”.",
                                        paper.fileName(), copy->wide())))
            return;
    }
}

// None when the user cancels. A paper of the batch is never written over: its temporary citations, which
// Rescan and Format read again, would be gone; nor is the user's paper that a copy of the batch stands for.
std::optional<CPath> QMRTFDocScanController::askForCopy(const Paper& paper, const std::wstring& style)
{
    const CPath name = paper.fileName();
    const bool isOdt = HasPathExtension(name, {L"odt"});
    const std::wstring extension = isOdt ? L"odt" : L"rtf";
    const FilePanel panel{
        .kind = FilePanel::Kind::Save,
        .title = wLocalString("Save Formatted Paper"),
        .folder = paper.known.empty() ? CPath(Platform::Folders::documents())
                                      : paper.known.get_item(CPath::item_parent),
        .name = wLocalString("%@-%@.%@", name.stem(), style, extension),
        .types = {{wLocalString(isOdt ? "OpenDocument Text" : "Rich Text Format"), {extension}}},
        .parent = this};
    for (;;) {
        const auto chosen = PresentFilePanel(panel);
        if (!chosen)
            return std::nullopt;
        const auto isChosen = [&](const CPath& scanned) {
            std::error_code failed;
            return !scanned.empty() &&
                   std::filesystem::equivalent(scanned.native(), chosen.path().native(), failed);
        };
        const auto taken = std::ranges::find_if(
            m_papers, [&](const Paper& other) { return isChosen(other.scanned) || isChosen(other.known); });
        if (taken == m_papers.end())
            return chosen.path();
        PresentError(wLocalString("“%@” is a paper that is being formatted: its temporary citations would be "
                                  "lost. Choose another name for the formatted copy.",
                                  taken->fileName()),
                     this);
    }
}
