/*
 * Saves, changes and watches one edited record. Changes to attachments, URL and figure go into the
 * edited record, and save() is what stores them: it takes in typed text, refreshes from the
 * library, checks whether the record can be stored, asks if it is to, and then stores or discards.
 * Renaming is the exception, as it saves before and after its change. News from the database comes
 * in through OnRecordsChanged(), which keeps the record in step while its edits are open.
 */
#include "desktop/editor/ReferenceEditor.h"

#include "desktop/editor/commands/AttachmentCommands.h"
#include "desktop/editor/commands/ReferenceSpellCheck.h"
#include "desktop/editor/table/QMLinkToPdfItemView.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/attachments/UrlField.h"
#include "desktop/shell/confirm/QMConfirmDialogController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandRouter.h"

#include <QDialog>
#include <QScopedValueRollback>

using Quillmark::LinkCounts;
using Quillmark::RenameOptions;

// The order of the members in the class matters here: the table takes the record and the spell
// check takes the table, so each must exist before the next.
ReferenceEditor::ReferenceEditor(ILibraryWindow& library)
    : m_library(library),
      m_table(new QMRefItemTable(m_record)),
      m_spellCheck(new ReferenceSpellCheck(*m_table))
{
    // The table becomes its parent, so it lives as long as the table does.
    new AttachmentCommands(*this);
    connect(m_table, &QMRefItemTable::pdfLinksAppended, this, &ReferenceEditor::tellPdfLinksAppended);
    connect(&m_record, &EditedRecord::loaded, m_spellCheck, &ReferenceSpellCheck::abandon);
    connect(&m_record, &EditedRecord::stateChanged, this, &ReferenceEditor::watchDatabase);
    // The declined edits belonged to the record as it was before the load, and mustn't be matched
    // against a new one.
    connect(&m_record, &EditedRecord::loaded, this, [this] { m_declined.reset(); });
    // Whether a command is enabled can hang on either, as canSave() does on recordChanged(), so
    // both make the router ask again.
    for (const auto signal : {&EditedRecord::stateChanged, &EditedRecord::contentChanged})
        connect(&m_record, signal, &CommandRouter::shared(), &CommandRouter::invalidate);
}

bool ReferenceEditor::isOnline() const
{
    // A reference of the user's that was open when the mode changed can still be saved.
    return m_library.displayMode() == DisplayMode::Online &&
           !(m_record.hasRecord() && m_record.database().GetKey() == m_library.getUserDatabase()->GetKey());
}

bool ReferenceEditor::isBusy() const
{
    // The flag covers the parts of a save with no dialog up. The search starts at the window, so
    // dialogs opened from other places in it count too.
    return m_isSaving ||
           std::ranges::any_of(m_table->window()->findChildren<QDialog*>(),
                               [](QDialog* dialog) { return dialog->isVisible() && dialog->isModal(); });
}

ReferenceEditor::SaveResult ReferenceEditor::save(SavePrompt prompt)
{
    m_record.record(); // Takes in what is typed, which may be back as stored.
    if (!m_record.recordChanged())
        return SaveResult::Stored;
    // The question below runs an event loop, from which a second save can arrive. It is turned
    // away, and the first goes on.
    if (m_isSaving)
        return SaveResult::Stopped;
    // Goes back to false at each return below, also if something throws.
    const QScopedValueRollback saving(m_isSaving, true);
    // What others have done meanwhile, as to have deleted it, may not have been heard of yet.
    if (!RunReportingFailures([this] { m_record.refreshWithUserEdits(); }))
        return SaveResult::Stopped;
    // Asked after the refresh, which can have changed the answer, as when someone has moved the
    // record to the Trash meanwhile.
    if (std::wstring reason = reasonNotToStore(); !reason.empty())
        return refuse(std::move(reason), prompt);
    if (prompt != SavePrompt::None) {
        const bool offersCancel = prompt == SavePrompt::SaveDiscardOrCancel;
        const ConfirmAnswer answer =
            QMConfirmDialogController(offersCancel ? ConfirmKind::SaveReference : ConfirmKind::SaveQuickEdit)
                .doModal(m_table->window());
        if (answer == ConfirmAnswer::Cancel)
            return SaveResult::Stopped;
        if (answer == ConfirmAnswer::No) {
            discardEdits();
            // Taken after discardEdits(), which a deriving class can override. If what is left
            // still differs from the stored record and can't be stored, givesUpUnasked() knows it
            // by this copy, and the user isn't asked twice.
            m_declined = m_record.record();
            return SaveResult::Discarded;
        }
    }
    return RunReportingFailures([this] { m_record.store(); }) ? SaveResult::Stored : SaveResult::Stopped;
}

// Refused keeps the edits and Discarded has dropped them. With SavePrompt::None the edits are
// kept, since no question may be put.
ReferenceEditor::SaveResult ReferenceEditor::refuse(std::wstring reason, SavePrompt prompt)
{
    if (prompt == SavePrompt::None) {
        PresentError(std::move(reason), m_table->window());
        return SaveResult::Refused;
    }
    if (!givesUpUnasked(reason)) {
        // What asked to save waits for the edits, which would be lost if it went on.
        const AlertAnswer answer = PresentAlert(
            {.text = reason + L"\r\r" + wLocalString("If you don't save, your changes will be lost."),
             .buttons = {wLocalString("Cancel"), wLocalString("Don't Save")},
             .parent = m_table->window()});
        // Button 1 is Don't Save, counted from 0. An alert that nobody could answer counts as
        // Cancel, so the edits stay.
        if (answer.unattended || answer.button != 1)
            return SaveResult::Refused;
    }
    discardEdits();
    return SaveResult::Discarded;
}

// True lets refuse() discard without a question. The reason is moved from only where it is shown
// here; on false it is whole, for the caller's question to use.
bool ReferenceEditor::givesUpUnasked(std::wstring& reason) const
{
    // Edits that the user chose not to save, and hasn't changed since, are not asked about again.
    if (m_declined && *m_declined == m_record.record())
        return true;
    // An empty reference holds nothing to keep.
    if (m_record.database().IsReadOnly() || !m_record.record().IsEmpty())
        return false;
    PresentError(std::move(reason), m_table->window());
    return true;
}

void ReferenceEditor::storeUnasked(bool ending)
{
    // A save under way, its question up, goes on.
    if (isOnline() || m_isSaving)
        return;
    if (const SaveResult result = save(SavePrompt::None);
        result == SaveResult::Stored || result == SaveResult::Discarded)
        return;
    // Which work is lost, where its failure, or why it can't be stored, says only why.
    PresentError(wLocalString(ending ? "IDS_EDITS_LOST_AT_END" : "IDS_EDITS_NOT_SAVED_UNASKED",
                              m_record.field(Field::Title).text(), m_library.displayName()),
                 m_table->window());
}

// Saves twice: first the user's own edits, so that `rename` works on the links as stored, then the
// change it made. When `rename` answers false there is nothing more to store, and the result is
// still true, so a caller that must know whether anything was renamed has to note it in the
// function it passes.
bool ReferenceEditor::renameStoredLinks(const std::function<bool(CStyledString&)>& rename)
{
    // After Don't Save, what the user has chosen among the edited links means nothing among the stored ones.
    if (save(SavePrompt::SaveDiscardOrCancel) != SaveResult::Stored)
        return false;
    if (!m_record.changeField(Field::FileAttachments, rename) || save(SavePrompt::None) == SaveResult::Stored)
        return true;
    // The user's edits were stored by the first save, so this takes back only the renamed links.
    m_record.revert();
    return false;
}

QWidget* ReferenceEditor::recordView() const
{
    return m_table;
}

bool ReferenceEditor::doDropPdf(const std::vector<CPath>& files)
{
    return m_record.hasRecord() && m_table->attachments().appendPdfLinks(files);
}

bool ReferenceEditor::doAppendPdfLink(const CPath& file, bool relative, bool quiet)
{
    // Changes the edited record only; the link is stored at the next save.
    const bool appended = m_record.changeField(Field::FileAttachments, [&](CStyledString& links) {
        return m_record.pdfFieldHelper().AppendLink(links, m_record.record(), file, relative, quiet);
    });
    if (appended)
        tellPdfLinksAppended();
    return appended;
}

void ReferenceEditor::tellPdfLinksAppended()
{
    m_library.messages().Send(PdfLinksAppended{.view = m_table});
}

bool ReferenceEditor::doRemovePdfLink(int linkIndex)
{
    return m_record.changeField(Field::FileAttachments, [&](CStyledString& links) {
        return m_record.pdfFieldHelper().DeleteLink(linkIndex, links);
    });
}

bool ReferenceEditor::doAttachUrl(const std::wstring& url, bool skipIfAlreadyAttached)
{
    return !url.empty() && m_record.changeField(Field::Url, [&](CStyledString& addresses) {
        // The answer is true also where the URL was attached already and is skipped.
        UpdateUrlField(addresses, url, skipIfAlreadyAttached);
        return true;
    });
}

void ReferenceEditor::doConvertPDFLinks(LinkCounts& counts)
{
    m_record.changeField(Field::FileAttachments, [&](CStyledString& links) {
        return m_record.pdfFieldHelper().MakeRelative(links, m_record.record(), counts);
    });
}

void ReferenceEditor::doConvertFigures(LinkCounts& counts)
{
    if (m_record.field(Field::Figure).empty())
        return;
    const CPath picture = m_record.imageFieldHelper().KeyToPath(m_record.field(Field::Figure));
    // The figure is cleared only after its picture has become an attachment. If the path is empty
    // or the link can't be added, the figure stays and only `failed` goes up.
    if (picture.empty() || !doAppendPdfLink(picture, true, true)) {
        ++counts.failed;
        return;
    }
    m_record.setField(Field::Figure, {});
    ++counts.changed;
    ++counts.records;
}

bool ReferenceEditor::doRenamePDFs(const RenameOptions& options, LinkCounts& counts)
{
    // The counts can be running totals of many references. If `changed` stands at 5 and two links
    // are renamed here, but the save fails, the links are reverted and `changed` must be 5 again,
    // not 7.
    const LinkCounts before = counts;
    const bool done = renameStoredLinks([&](CStyledString& links) {
        return m_record.pdfFieldHelper().RenameLinks(links, m_record.record(), {}, options, counts);
    });
    if (!done)
        counts = before;
    return done;
}

void ReferenceEditor::displaySpellPanelForRange(Field field, int start, int length)
{
    if (length > 0)
        m_spellCheck->showWord(field, start, length);
}

bool ReferenceEditor::canSave() const
{
    // In online mode isOnline() is still false for a record from the user's own database, so that
    // one can be saved.
    return m_record.recordChanged() && !m_record.database().IsReadOnly() && !isOnline();
}

void ReferenceEditor::OnRecordsChanged(const OVServices::RecordChanges& changes)
{
    const auto isIn = [this](const std::vector<RecordId>& ids) {
        return std::ranges::find(ids, m_record.id()) != ids.end();
    };
    // A new reference has no id until it is stored, so no change can be about it.
    if (!m_record.id())
        return;
    // The first list that has the id decides: a record both deleted and changed is noted as
    // deleted, and isn't refreshed.
    if (isIn(changes.deleted))
        m_record.noteDeleted();
    else if (isIn(changes.created)) // Back from the Trash.
        m_record.moveTo(m_record.id());
    else if (isIn(changes.changed))
        m_record.refreshWithUserEdits();
}

// Runs at each change of state, so it returns early while the record stays in the same database.
// On a move to another, the old registration goes before the new one is made. With no record, the
// last registration is kept.
void ReferenceEditor::watchDatabase()
{
    if (!m_record.hasRecord() || m_record.database().GetKey() == m_watched)
        return;
    m_watched = m_record.database().GetKey();
    CDatabaseNotificationHelper::UnregisterClient(this);
    CDatabaseNotificationHelper::RegisterClient(&m_record.database(), this);
}

// The order decides which reason the user reads: an empty reference in a read-only library is told
// of the library. givesUpUnasked() tests read-only first as well, so that its message for an empty
// reference fits.
std::wstring ReferenceEditor::reasonNotToStore() const
{
    if (m_record.database().IsReadOnly())
        return wLocalString("IDS_CANNOT_SAVE_READ_ONLY_REF", m_library.displayName());
    if (m_record.record().IsEmpty())
        return wLocalString("IDS_CANNOT_SAVE_EMPTY_REF");
    return m_record.isInTrash() ? wLocalString("IDS_CANNOT_SAVE_TRASH_REF") : L"";
}
