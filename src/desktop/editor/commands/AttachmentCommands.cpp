/*
 * Ties the attachment, figure and link commands to the table of one ReferenceEditor. The
 * constructor's list gives each command a method to run and a test that enables it, and the
 * methods rely on that test having passed. Most of them take the selection from the icon view and
 * the links from the edited record, let the editor make the change, and tell the user what came of
 * it through tell(). Renaming goes through the editor's renameStoredLinks(), which saves first, so
 * links are remembered by their text and looked up again afterwards.
 */
#include "desktop/editor/commands/AttachmentCommands.h"

#include "desktop/editor/ReferenceEditor.h"
#include "desktop/editor/table/QMImageItemView.h"
#include "desktop/editor/table/QMLinkToPdfItemView.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/attachments/PdfRenameOptionsDialogController.h"
#include "desktop/shell/attachments/RenameAttachmentController.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/links/OpenURL.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/styledtext/StyledTextDocument.h"
#include "widgets/urls/QMURL.h"

using Quillmark::LinkCounts;

namespace {

// The text under `key` must take five values in this order, the plural ending both second and
// last.
std::wstring conversionSummary(const char* key, int count)
{
    return wLocalString(key, count, getPluralStr(count, false), getWasWereStr(count),
                        getIndefiniteArticleStr(count), getPluralStr(count, false));
}

// Puts together one or two texts. With 3 changed and 1 empty it is the partial success followed by
// the one for empty; with nothing changed, empty or failed it is the failure text alone.
std::wstring buildRenamePdfsResultMsg(const LinkCounts& counts)
{
    const bool isPartial = counts.empty > 0 || counts.failed > 0;
    const char* success = isPartial ? "IDS_RENAMEPDFS_REF_PARTIAL_SUCCESS" : "IDS_RENAMEPDFS_REF_SUCCESS";
    std::wstring text = counts.changed == 0
                            ? wLocalString("IDS_RENAMEPDFS_FAILURE")
                            : wLocalString(success, counts.changed, getPluralStr(counts.changed, false),
                                           getWasWereStr(counts.changed));
    if (isPartial) {
        // One kind of trouble gets its own text, and both together the mixed one.
        text += wLocalString(counts.empty == 0    ? "IDS_RENAMEPDFS_FAILURE_ERROR"
                             : counts.failed == 0 ? "IDS_RENAMEPDFS_FAILURE_EMPTY"
                                                  : "IDS_RENAMEPDFS_FAILURE_MIXED");
    }
    return text;
}

} // namespace

// The table is the parent and also the command target, so the commands are there as long as it is.
AttachmentCommands::AttachmentCommands(ReferenceEditor& editor) : QObject(&editor.table()), m_editor(editor)
{
    using Self = AttachmentCommands;
    const struct {
        const Command& command;
        void (Self::*run)();
        // Null when the command needs no more than a record.
        bool (Self::*isEnabled)() const;
    } rows[] = {
        {kAttachFile, &Self::OnLinkToPDF, &Self::canAttach},
        {kOpenAttachment, &Self::OnOpenLinkPDF, &Self::hasAttachments},
        {kSaveAttachmentAs, &Self::OnSaveAttachmentAs, &Self::canSaveAttachmentAs},
        {kRenameAttachment, &Self::OnRenameAttachment, &Self::canRenameAttachment},
        {kRenamePdfs, &Self::OnRenamePDFs, &Self::canRenamePdfs},
        {kConvertPdfLinks, &Self::OnConvertPDFLinks, &Self::canConvertPDFLinks},
        {kAttachFigure, &Self::OnReferencesAttachFigure, &Self::canAttach},
        {kOpenFigure, &Self::OnReferencesOpenFigure, &Self::hasFigure},
        {kConvertFigures, &Self::OnReferencesConvertFigures, &Self::canConvertFigures},
        {kOpenLink, &Self::OnOpenLink, &Self::hasLink},
        {kOpenUrlLink, &Self::OnOpenURLLink, nullptr},
    };
    for (const auto& row : rows) {
        // The row is captured by copy, because the list ends with the constructor. Its reference
        // to the command stays good, as the commands are constants that last as long as the
        // program.
        CommandTarget::of(&editor.table())
            .handle(row.command, std::bind_front(row.run, this), [this, row](CommandState& state) {
                // Only the command for opening a reference's link is ever hidden, when there is no
                // resolver. Commands are told apart by address, so the list must name the
                // constants themselves and not copies.
                state.visible = &row.command != &kOpenUrlLink || QMURL::HasResolver();
                // The order matters: the tests read fields of the record, and are called only once
                // there is one.
                state.enabled = state.visible && m_editor.edited().hasRecord() &&
                                (!row.isEnabled || (this->*row.isEnabled)());
                if (state.enabled && &row.command == &kOpenAttachment && opensPdf())
                    state.title = qLocalString("Open with %@", QMURL::DefaultPDFApplicationName());
            });
    }
}

void AttachmentCommands::OnLinkToPDF()
{
    const auto choice = CPdfFieldHelper::RunLinkToPdfDlg(m_editor.table().window());
    // Nothing is selected when the dialog was cancelled or the link wasn't added.
    if (choice && m_editor.doAppendPdfLink(choice->file, choice->relative, false))
        m_editor.table().selectRow(Field::FileAttachments);
}

void AttachmentCommands::OnOpenLinkPDF()
{
    icons().launchSelectedItems();
}

void AttachmentCommands::OnSaveAttachmentAs()
{
    // The index has a value because canSaveAttachmentAs() enables the command only with one.
    helper().RunSavePdfAsDlg(links(), *icons().getPdfToSave(), m_editor.table().window());
}

void AttachmentCommands::OnRenameAttachment()
{
    const auto attached = helper().GetInfo(links());
    // A copy, which has to outlast the dialog and the save, while the links of the record can
    // change.
    const auto chosen = attached[*icons().getSingleSelectedItem()];
    std::vector<std::wstring> names;
    std::ranges::transform(attached, std::back_inserter(names), &CPdfFieldHelper::LinkInfoRec::name);
    RenameAttachmentController dialog(chosen.name(), names, helper().MaxNewFilenameLength(),
                                      m_editor.table().window());
    if (dialog.exec() != QDialog::Accepted)
        return;

    bool renamed = false;
    // Two results are kept apart. If the user didn't save, nothing is told. If the save went well
    // but the link was gone or couldn't be renamed, `renamed` is still false and the failure is
    // told.
    const bool saved = m_editor.renameStoredLinks([&](CStyledString& stored) {
        const std::vector<int> indexes = indexesOf({chosen.linkText});
        return renamed = !indexes.empty() && helper().RenameLink(indexes[0], dialog.getNewFilename(), stored);
    });
    if (saved && !renamed)
        tell("IDS_RENAMEATTACHMENT_TITLE", wLocalString("IDS_RENAMEATTACHMENT_FAILURE"));
}

void AttachmentCommands::OnRenamePDFs()
{
    // Texts rather than indexes, since the save before the renaming can bring in other links and
    // shift their places.
    std::vector<std::wstring> chosen;
    const auto attached = helper().GetInfo(links());
    for (const int index : icons().getSelectedItems())
        chosen.push_back(attached[index].linkText);
    const auto options = PdfRenameOptionsDialogController::askForManualRename(m_editor.table().window());
    if (!options)
        return;

    LinkCounts counts;
    const bool saved = m_editor.renameStoredLinks([&](CStyledString& stored) {
        const std::vector<int> indexes = indexesOf(chosen);
        // Both are empty when nothing was selected, and the helper then gets the empty list. If
        // links were selected and none is left, this is false, so that an empty list isn't passed
        // as if there had been no selection. With one of two left, that one is renamed.
        return indexes.empty() == chosen.empty() &&
               helper().RenameLinks(stored, m_editor.record(), indexes, *options, counts);
    });
    // Also reached when the links had gone: the counts are still zero then, which gives the
    // failure text.
    if (saved)
        tell("IDS_RENAMEPDFS_TITLE", buildRenamePdfsResultMsg(counts));
}

void AttachmentCommands::OnConvertPDFLinks()
{
    LinkCounts counts;
    m_editor.doConvertPDFLinks(counts);
    std::wstring text = counts.changed > 0
                            ? conversionSummary("IDS_CONVERTPDFLINKS_REF_SUMMARY", counts.changed)
                            : wLocalString("IDS_CONVERTPDFLINKS_NOLINKSCONVERTED");
    // Added to either text: with 0 changed and 2 failed, the user reads that none was converted
    // and then that 2 failed.
    if (counts.failed > 0)
        text += wLocalString("IDS_CONVERTPDFLINKS_FAILED", counts.failed, getPluralStr(counts.failed, false));
    tell("IDS_CONVERTPDFLINKS_TITLE", text);
}

// The figure shows in its row, also where the PDF was in front.
void AttachmentCommands::OnReferencesAttachFigure()
{
    // Without a new picture, the view and the selection stay as they were.
    if (!m_editor.table().figure().insertImage())
        return;
    m_editor.table().bringToFront();
    m_editor.table().selectRow(Field::Figure);
}

void AttachmentCommands::OnReferencesOpenFigure()
{
    m_editor.table().figure().openImage();
}

void AttachmentCommands::OnReferencesConvertFigures()
{
    LinkCounts counts;
    m_editor.doConvertFigures(counts);
    // A figure that couldn't be converted raises only `failed`, so it is told as none converted.
    tell("IDS_CONVERTFIGURES_TITLE", counts.changed > 0
                                         ? conversionSummary("IDS_CONVERTFIGURES_REF_SUMMARY", counts.changed)
                                         : wLocalString("IDS_CONVERTFIGURES_NONECONVERTED"));
}

void AttachmentCommands::OnOpenLink()
{
    // Null for a field that has no text control, such as one with a picture; the URL field is used
    // then.
    const auto* text = m_editor.table().textOf(m_editor.table().selectedField());
    const CStyledString selected = text ? SelectedStyledText(text->textCursor()) : CStyledString();
    // Text selected in the current field comes before the URL field, so an address within a note
    // can be opened.
    QMURL::LaunchURL((selected.empty() ? m_editor.edited().field(Field::Url) : selected).text());
}

void AttachmentCommands::OnOpenURLLink()
{
    QMURL::DoOpenLink(m_editor.record());
}

bool AttachmentCommands::canAttach() const
{
    // Tested apart because an online reference needn't be read-only.
    return !m_editor.isReadOnly() && !m_editor.isOnline();
}

bool AttachmentCommands::hasAttachments() const
{
    return icons().count() > 0;
}

bool AttachmentCommands::opensPdf() const
{
    const auto index = icons().getPdfToSave();
    // The view's choice for saving also decides the title of the Open command, which names the PDF
    // application only when that one file is a PDF.
    return index && CPdfFieldHelper::IsPdfFile(helper().GetInfo(links())[*index].path);
}

bool AttachmentCommands::canSaveAttachmentAs() const
{
    const auto index = icons().getPdfToSave();
    return index && !m_editor.isOnline() && helper().CanSavePdfAs(links(), *index);
}

bool AttachmentCommands::canRenameAttachment() const
{
    const auto index = icons().getSingleSelectedItem();
    // A new reference has no id yet, and its attachments can't be renamed until it is stored.
    if (!index || m_editor.isReadOnly() || !m_editor.refID())
        return false;
    const auto link = helper().GetInfo(links())[*index];
    // An absolute link, or one whose file is gone, can't be renamed.
    return link.relative && link.path.exists();
}

bool AttachmentCommands::canRenamePdfs() const
{
    return !m_editor.isReadOnly() && m_editor.refID() &&
           helper().CanRenameRelativePdfs(links(), icons().getSelectedItems());
}

bool AttachmentCommands::canConvertPDFLinks() const
{
    return !m_editor.isReadOnly() && helper().CanMakeRelative(links());
}

bool AttachmentCommands::hasFigure() const
{
    return !m_editor.edited().untypedField(Field::Figure).empty();
}

bool AttachmentCommands::canConvertFigures() const
{
    return !m_editor.isReadOnly() && hasFigure();
}

bool AttachmentCommands::hasLink() const
{
    // Asks the text control and not the record, so an address counts as soon as it is typed.
    const auto* addresses = m_editor.table().textOf(Field::Url);
    return addresses && !addresses->document()->isEmpty();
}

// Saving takes in what others have stored, so a link is looked up by its text afterwards.
std::vector<int> AttachmentCommands::indexesOf(const std::vector<std::wstring>& linkTexts) const
{
    // The result is in the order of the attachments, not of `linkTexts`: looking for b and d among
    // a, d, c, b gives 1 and 3. Texts that are gone are left out, and links with the same text all
    // match, so the number can differ from what was asked for.
    std::vector<int> indexes;
    const auto attached = helper().GetInfo(links());
    for (int index = 0; index < std::ssize(attached); ++index) {
        if (std::ranges::find(linkTexts, attached[index].linkText) != linkTexts.end())
            indexes.push_back(index);
    }
    return indexes;
}

// Refers into the edited record, so what is needed after a dialog or a save has to be copied
// first.
const CStyledString& AttachmentCommands::links() const
{
    return m_editor.edited().untypedField(Field::FileAttachments);
}

CPdfFieldHelper& AttachmentCommands::helper() const
{
    return m_editor.edited().pdfFieldHelper();
}

QMLinkToPdfItemView& AttachmentCommands::icons() const
{
    return m_editor.table().attachments();
}

// Takes the key of the title but the finished text, which callers put together from several parts.
void AttachmentCommands::tell(const char* title, std::wstring text) const
{
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = std::move(text),
                  .title = wLocalString(title),
                  .parent = m_editor.table().window()});
}
