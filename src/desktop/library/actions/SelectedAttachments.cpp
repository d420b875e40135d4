/*
 * Handles the attach and open commands for the viewed record, and takes files for any record given
 * by its id. Command states read a cached copy of the record, renewed when the command router's
 * generation changes; commands on typed fields ask the editor for its present text. A new file
 * link goes to the record's open window if there is one, and otherwise through changeLinks, which
 * loads, changes, stores and commits in that order. Figures are left to an editor in either case.
 */
#include "desktop/library/actions/SelectedAttachments.h"

#include "desktop/shell/attachments/CImageFieldHelper.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/links/OpenURL.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IRecordParser.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/urls/QMURL.h"

SelectedAttachments::SelectedAttachments(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    handleAttachCommands();
    handleOpenCommands();
}

void SelectedAttachments::handleAttachCommands()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    const auto canAttachToSelected = [this] { return canAttach() && m_library.viewedRecord(); };
    // To one reference: of several selected, which would take it is no choice of the user's.
    target.handle(
        kAttachFile, [this] { OnLinkToPDF(); },
        [this, canAttachToSelected] { return canAttachToSelected() && m_library.selectedCount() == 1; });
    // Allowed with several selected, unlike a file: the editor of the viewed record is brought to
    // the front, which shows the user the reference that takes the figure.
    target.handle(kAttachFigure, [this] { OnReferencesAttachFigure(); }, canAttachToSelected);
}

void SelectedAttachments::handleOpenCommands()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    // Makes the state test for one field. The field is captured by value, as the test outlives
    // this method.
    const auto has = [this](Field field) {
        return [this, field] { return !selectedRecord().GetField(field).empty(); };
    };
    // The command opens link 0, so the first link alone decides on the title: a PDF in second
    // place doesn't bring up the PDF program's name.
    target.handle(
        kOpenAttachment, [this] { linkHelper().LaunchLink(CStyledString(selectedLinks()), 0); },
        [this](CommandState& state) {
            const auto links = linkHelper().GetInfo(selectedLinks());
            state.enabled = !links.empty();
            if (state.enabled && CPdfFieldHelper::IsPdfFile(links.front().path))
                state.title = qLocalString("Open with %@", QMURL::DefaultPDFApplicationName());
        });
    // The links are copied because the cached record can be read anew while the dialog is open,
    // and a reference into it would then change.
    target.handle(
        kSaveAttachmentAs,
        [this] { linkHelper().RunSavePdfAsDlg(CStyledString(selectedLinks()), 0, m_library.window()); },
        [this] {
            return m_library.displayMode() != DisplayMode::Online &&
                   linkHelper().CanSavePdfAs(selectedLinks(), 0);
        });
    target.handle(
        kOpenFigure,
        [this] {
            CImageFieldHelper(*m_library.getDatabase(), {})
                .LaunchImage(selectedRecord().GetField(Field::Figure));
        },
        has(Field::Figure));
    // The state comes from the cached record, but the run takes the address with what has just
    // been typed.
    target.handle(
        kOpenLink, [this] { QMURL::LaunchURL(std::wstring(recordAsEdited().GetField(Field::Url).text())); },
        has(Field::Url));
    target.handle(
        kOpenUrlLink, [this] { QMURL::DoOpenLink(recordAsEdited()); },
        [this](CommandState& state) {
            state.visible = QMURL::HasResolver();
            state.enabled = state.visible && m_library.viewedRecord();
        });
}

bool SelectedAttachments::canAttach() const
{
    return !m_library.IsTableViewReadOnly() && m_library.displayMode() != DisplayMode::Online;
}

const QMRecord& SelectedAttachments::selectedRecord() const
{
    // The exchange notes the current generation and yields that of the last read: 7 against 7
    // returns the cached copy, 6 against 7 reads again. The noted generation starts out empty,
    // which equals no number, so the first call reads.
    if (std::exchange(m_selectedAt, CommandRouter::shared().generation()) ==
        CommandRouter::shared().generation())
        return m_selected;
    const RecordId id = m_library.viewedRecord();
    // Cleared first, so that an empty selection or a failed read gives an empty record and not the
    // one before it. That result is cached as well.
    m_selected = {};
    CBasePtr<Quillmark::IParsedRecord> stored;
    if (const IReferenceEditor* editor = id ? openEditor(id) : nullptr)
        m_selected = editor->untypedRecord();
    else if (id && GetRecordParser()->GetRecord(id, stored) == Status::Ok)
        LoadParsedRecord(*stored, m_selected);
    return m_selected;
}

QMRecord SelectedAttachments::recordAsEdited() const
{
    const RecordId id = m_library.viewedRecord();
    const IReferenceEditor* editor = id ? openEditor(id) : nullptr;
    // Without an editor there are no pending edits, so the cached record will do.
    return editor ? editor->record() : selectedRecord();
}

CPdfFieldHelper SelectedAttachments::linkHelper() const
{
    return CPdfFieldHelper(*m_library.getDatabase(), {});
}

IReferenceEditor* SelectedAttachments::openEditor(const RecordId& id) const
{
    const auto* editors = m_library.providers().find<IReferenceEditors>();
    return editors ? editors->getOpenEditor(id) : nullptr;
}

// Narrower than openEditor: a record that only Quick Edit shows has no window here, and its links
// are stored directly.
IReferenceEditor* SelectedAttachments::openWindow(const RecordId& id) const
{
    const auto* editors = m_library.providers().find<IReferenceEditors>();
    return editors ? editors->getOpenRefWinCon(id) : nullptr;
}

void SelectedAttachments::changeLinks(const RecordId& id, const LinkChange& change)
{
    QMRecord record;
    LoadXML(id, record);
    CStyledString links = record.GetField(Field::FileAttachments);
    CPdfFieldHelper helper(*m_library.getDatabase(), links);
    // False means that the links are to stay as they were; nothing is stored or committed then.
    if (!change(helper, links, record))
        return;
    record.SetField(Field::FileAttachments, links);
    StoreXML(*m_library.getDatabase(), id, record, Common::Preferences::bUpdateTermsOnEntry);
    // Comes last, when the stored record already names the new links. If storing throws, this
    // isn't reached.
    helper.CommitChanges(links);
}

// The record needn't be selected, as a drop passes the id of the row under the pointer. All the
// files go in as one change, so the record is stored once.
void SelectedAttachments::attachFiles(const RecordId& id, const std::vector<CPath>& files)
{
    if (IReferenceEditor* editor = openWindow(id))
        editor->doDropPdf(files);
    else
        changeLinks(id, [&](CPdfFieldHelper& helper, CStyledString& links, const QMRecord& record) {
            return helper.AppendLinks(links, record, files);
        });
}

void SelectedAttachments::OnLinkToPDF()
{
    // Read before the dialog, so that the link goes to the reference the command was called for.
    // Whether it has a window is looked up afterwards, as that may have changed meanwhile.
    const RecordId id = m_library.viewedRecord();
    const auto choice = CPdfFieldHelper::RunLinkToPdfDlg(m_library.window());
    if (!choice)
        return;
    if (IReferenceEditor* editor = openWindow(id))
        editor->doAppendPdfLink(choice->file, choice->relative, false);
    else
        changeLinks(id, [&](CPdfFieldHelper& helper, CStyledString& links, const QMRecord& record) {
            return helper.AppendLink(links, record, choice->file, choice->relative);
        });
}

// Only an editor takes a figure, so Quick Edit is brought out when no window has the record.
void SelectedAttachments::OnReferencesAttachFigure()
{
    const RecordId id = m_library.viewedRecord();
    if (!openEditor(id))
        m_library.revealPane(Pane::QuickEdit);
    // Looked up again, since revealing the pane may have given the record an editor. If there is
    // still none, the command ends without effect.
    if (const IReferenceEditor* editor = openEditor(id)) {
        BringToFront(editor->recordView()->window());
        // The same command is run once more, now from the editor's view, so that the editor does
        // the attaching.
        CommandRouter::shared().run(kAttachFigure.id, editor->recordView());
    }
}
