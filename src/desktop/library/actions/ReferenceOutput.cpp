/*
 * Registers the commands that send references out of the window, and carries them out. Printing
 * lays the records out in a temporary text document and hands the view to a callback. Export asks
 * for a file and a style and writes through SaveRecordList; e-mail writes into a string through
 * the same function and passes it to the mail program. Print is registered twice, on the list and
 * on the window, with different tests of when it is enabled.
 */
#include "desktop/library/actions/ReferenceOutput.h"
#include "bibstyle/StyleFile.h"

#include "desktop/content/StylePopup.h"
#include "desktop/library/actions/ActionCommands.h"
#include "desktop/library/actions/FormattedMimeData.h"
#include "desktop/shell/attachments/CImageFieldHelper.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/record/QMRecord.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/RecordExchange.h"
#include "gateway/RecordListOutput.h"
#include "platform/Workspace.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/printing/CustomPrintingView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTextDocument>

using PrintStream::OutputFormat;

namespace {

constexpr std::string_view kExportStyleKey = "ExportStyle";

// The file panel gets its types in this order, and the index of the chosen one picks the format
// from this table. A type added to the panel from elsewhere would shift that index.
constexpr struct {
    const char* name;
    const wchar_t* extension;
    OutputFormat format;
} kExportTypes[] = {
    {"Text File", L"txt", OutputFormat::Utf8TextWithMark},
    {"Rich Text Format", L"rtf", OutputFormat::Rtf},
    {"HTML", L"htm", OutputFormat::Html},
    {"XML", L"xml", OutputFormat::RecordXml},
};

// Those that are on the disk.
QStringList filesOf(const QMRecord& record, OVServices::IDatabase& database)
{
    QStringList files;
    for (const auto& link : CPdfFieldHelper(database, {}).GetInfo(record.GetField(Field::FileAttachments)))
        files << link.path.qstring();
    files << CImageFieldHelper(database, {}).KeyToPath(record.GetField(Field::Figure)).qstring();
    // isFile is false for a missing file, a folder and an empty path alike, so none of these
    // reaches the mail.
    files.removeIf([](const QString& file) { return !QFileInfo(file).isFile(); });
    return files;
}

} // namespace

QString PrintedLibraryName(const QString& libraryName)
{
    // The space before the word counts, its case doesn't: with English texts "my library" stays as
    // it is, while "Mylibrary" becomes "Mylibrary Library".
    const QString word = qLocalString("Library");
    if (libraryName.compare(word, Qt::CaseInsensitive) == 0 ||
        libraryName.endsWith(' ' + word, Qt::CaseInsensitive))
        return libraryName;
    return libraryName + ' ' + word;
}

void WithReferencePrinting(const OVServices::IRecordList& records, const QString& libraryName,
                           const std::function<void(const CustomPrintingView&)>& use)
{
    // The document, the view and what writeText refers to last only as long as this call, so `use`
    // must finish printing before it returns and keep no reference to the view.
    QTextDocument document;
    // The document is filled once and thrown away; an undo history of a long list would only cost
    // memory.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(generalDisplayFont());
    CustomPrintingView view(document);
    view.leftHeader = qLocalString("(%@)", libraryName);
    // The header is set once for all pages, so it holds a token in the place of the number.
    view.rightHeader = qLocalString("Page: %@", PrintViewPageNumberToken);
    view.writeText = [&](PrintStream::IStream& stream) {
        CPrintRecordListDataSource source(records,
                                          {.progressMessage = Common::LocalString("Printing References...")});
        DoFileStream(source, stream);
    };
    use(view);
}

ReferenceOutput::ReferenceOutput(ILibraryWindow& library, QWidget& list)
    : QObject(&library), m_library(library)
{
    // These tests are copied into the handlers, which outlive the constructor. Only the library is
    // held by reference, and it is the parent of this object.
    const auto isLocal = [&library] { return library.displayMode() != DisplayMode::Online; };
    const auto showsLocalRecords = [&library, isLocal] { return isLocal() && library.shownCount() > 0; };
    CommandTarget& target = CommandTarget::of(&library);
    // This asks for nothing but a selection, so it works in the online mode too, unlike Print and
    // Export.
    target.handle(
        kCopyFormatted,
        [&library] { PutOnClipboard(std::make_unique<FormattedMimeData>(library.GetSelectedRecordList())); },
        [&library] { return library.selectedCount() > 0; });
    target.handle(kPageSetup, [&library] { RunPageSetup(library.window()); }, isLocal);
    // From the list, what it shows when none is selected, as it is in any library; from elsewhere in the
    // window, the selected references of a library that may be changed.
    CommandTarget::of(&list).handle(kPrint, [this] { print(); }, showsLocalRecords);
    target.handle(
        kPrint, [this] { print(); },
        [&library, isLocal] { return isLocal() && library.selectedCount() > 0 && !library.IsReadOnly(); });
    // Without a style there is nothing to write the references in.
    target.handle(
        kExport, [this] { OnFileExport(); },
        [showsLocalRecords] { return showsLocalRecords() && Orvane::StyleUtils::HasValidStyles(); });
    // With exactly one record, the text, the subject and the files all belong to the same
    // reference.
    target.handle(
        kEmailReference, [this] { emailReference(*m_library.GetSelectedRecordList()); },
        [&library] { return library.selectedCount() == 1; });
}

void ReferenceOutput::print()
{
    // Only the list's own handler is enabled with nothing selected; everything shown is printed
    // then.
    const auto records =
        m_library.selectedCount() > 0 ? m_library.GetSelectedRecordList() : m_library.currentRecordList();
    const QString name = PrintedLibraryName(ToQString(CPath(m_library.getDatabase()->GetPath()).stem()));
    WithReferencePrinting(*records, name, [&](const CustomPrintingView& view) {
        view.runPrintOperation(name, m_library.window());
    });
}

void ReferenceOutput::OnFileExport()
{
    const auto selected = m_library.GetSelectedRecordList(), shown = m_library.currentRecordList();
    // The layout makes the popup and the check box children of this widget, which deletes them at
    // the end of the method. Both are still read after the panel has closed, so it must not go out
    // of scope earlier.
    QWidget accessory;
    auto* style = new StylePopup(PreferenceDomain::application().string(kExportStyleKey));
    auto* exportSelectedReferences = new QCheckBox(qLocalString("Export only the selected &references"));
    // With 3 of 200 shown references selected, the box starts out ticked and 3 are exported;
    // clearing it exports all 200. With none selected it is unticked and can't be changed, so the
    // whole shown list goes out.
    exportSelectedReferences->setEnabled(selected->GetCount() > 0);
    exportSelectedReferences->setChecked(selected->GetCount() > 0);
    auto* form = new QFormLayout(&accessory);
    form->setContentsMargins({});
    form->addRow(qLocalString("Output st&yle:"), style);
    form->addRow(QString(), exportSelectedReferences);

    const CPath library = m_library.getUserDatabase()->GetPath();
    // The panel opens in the folder that holds the library, and for a library in a package in the
    // one that holds the package, not inside it.
    FilePanel panel{.kind = FilePanel::Kind::Save,
                    .title = wLocalString("Export File Name"),
                    .purpose = "Export",
                    .folder = PackageOrFileOf(library).get_item(CPath::item_parent),
                    .name = library.stem(),
                    .accessory = &accessory,
                    .parent = m_library.window()};
    for (const auto& type : kExportTypes)
        panel.types.push_back({wLocalString(type.name), {type.extension}});
    const auto chosen = PresentFilePanel(std::move(panel));
    if (!chosen)
        return;

    // Cancelling has returned above, so only a confirmed export changes the style offered next
    // time. It is kept even when the writing then fails.
    PreferenceDomain::application().setValue(kExportStyleKey, style->currentText());
    // A failure has been reported.
    std::ignore = SaveRecordList(
        exportSelectedReferences->isChecked() ? *selected : *shown, kExportTypes[chosen.type].format,
        chosen.path(), {style->currentText().toStdWString(), Common::LocalString("Exporting References...")});
}

void ReferenceOutput::emailReference(const OVServices::IRecordList& records)
{
    // Pending edits are settled before the text is written, which the order of the two conditions
    // ensures. Without editors there is nothing to ask. If the saving is refused or the writing
    // fails, no mail is composed.
    auto* editors = m_library.providers().find<IReferenceEditors>();
    std::ostringstream text;
    if ((editors && !editors->saveModifiedRecords(records, SavePrompt::SaveOrDiscard)) ||
        !SaveRecordList(records, OutputFormat::Utf8Text, text))
        return;

    QMRecord record;
    LoadXML(records, 0, record);
    // The body gets bare line feeds: "A\r\nB" becomes "A\nB".
    const Platform::Workspace::Mail mail{
        qLocalString("IDS_EMAIL_REFERENCE_SUBJECT", FirstAuthor(record.GetField(Field::Author).text()),
                     FirstParagraph(record.GetField(Field::Year).text())),
        ToQString(text.view()).remove('\r'), filesOf(record, *m_library.getDatabase())};
    // The callback captures nothing from this method, so it may also run after the method has
    // returned.
    Platform::Workspace::composeMail(mail, [] {
        PresentError(wLocalString("Quillmark Unable to Send E-mail") + L"\n\n" +
                     wLocalString("IDS_NO_MAIL_PROGRAM"));
    });
}
