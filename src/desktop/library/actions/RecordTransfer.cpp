/*
 * Moves records between libraries through the clipboard, through lists handed over directly and
 * through the submenu of copy targets. Copy puts serialized records on the clipboard, with plain
 * text for small selections; paste reads them back into the current database. Pasted and directly
 * inserted records both end in showInserted, which reports a failure or displays and selects the
 * new records. Copies to another library go straight between the databases and are posted there as
 * a group.
 */
#include "desktop/library/actions/RecordTransfer.h"

#include "desktop/library/actions/ActionCommands.h"
#include "desktop/library/actions/CopiedRecordsMimeData.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseScrap.h"
#include "services/IRecordListExtension.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/progress/ProgressCallback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using Controller::ClipSource::kRecordListSerializedDataType;
using Quillmark::CreateProgressCallback;

namespace {

// The limit is inclusive: 250 records still get plain text, 251 do not.
constexpr int kMaxRecordsAsText = 250;

// Null when the library provides no groups, which callers have to allow for.
ILibraryGroups* groupsOf(ILibraryWindow& library)
{
    return library.providers().find<ILibraryGroups>();
}

ILibraryWindow* askForNewLibrary()
{
    const CPath path = NewLibraryPanel::runPicker(wLocalString("New Reference Library"), {},
                                                  wLocalString("Untitled Library"));
    return path.empty()
               ? nullptr
               : QMDocumentController::shared().newDocument(path, QMDocumentController::Replacing::Agreed);
}

ILibraryWindow* askForLibrary()
{
    const CPath path = QMDocumentController::shared().runModalOpenPanel();
    return path.empty() ? nullptr : QMDocumentController::shared().openDocumentWithContentsOfFile(path);
}

} // namespace

RecordTransfer::RecordTransfer(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    CommandTarget& target = CommandTarget::of(&library);
    target.handle(kEditCopy, [this] { copy(); }, [&library] { return library.selectedCount() > 0; });
    // Groups are required because cut leaves the deletion to them.
    target.handle(
        kEditCut, [this] { cut(); },
        [&library] { return library.selectedCount() > 0 && !library.IsReadOnly() && groupsOf(library); });
    // Into the library's own records, not an online search's.
    target.handle(
        kEditPaste, [this] { paste(); },
        [this] {
            return m_library.displayMode() != DisplayMode::Online && canInsert() &&
                   Controller::ClipSource::ClipboardHasRecords();
        });
    target.handleSubmenu(
        kCopyReferencesTo, [this] { return copyTargets(); },
        [&library](CommandState& state) {
            state.enabled =
                library.selectedCount() > 0 && !(groupsOf(library) && groupsOf(library)->isTrashActive());
        });
}

// Shared by paste's enabled state and open to other callers; it looks at the list and the active
// group, not at the clipboard.
bool RecordTransfer::canInsert() const
{
    const ILibraryGroups* groups = groupsOf(m_library);
    // An empty Trash shows nothing that makes its list read-only.
    return !m_library.IsTableViewReadOnly() &&
           !(groups && (groups->isReadOnlyActive() || groups->isTrashActive()));
}

// The text is an extra: if it cannot be made, the data simply goes without it and the records can
// still be pasted. The cheap checks come first, so no citations are built for a selection that is
// too large.
void RecordTransfer::addPlainText(QMimeData& data, const OVServices::IRecordList& records) const
{
    std::string text;
    if (records.GetCount() <= kMaxRecordsAsText && m_library.displayMode() != DisplayMode::Online &&
        GetRecordListExtension()->GetTemporaryCitations(records, text) == Status::Ok)
        data.setText(ToQString(text));
}

void RecordTransfer::copy()
{
    const auto records = m_library.GetSelectedRecordList();
    CBasePtr<Quillmark::IScrapBytes> bytes;
    FailOnError(GetDatabaseScrap()->WriteRecords(*records, bytes));
    // Held by a unique_ptr until the clipboard takes ownership, so an exception while the text is
    // added does not leak it.
    auto data = std::make_unique<CopiedRecordsMimeData>(std::move(bytes));
    addPlainText(*data, *records);
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void RecordTransfer::cut()
{
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // Unsaved edits are settled first, since the copy is made from the database and the records
    // are then removed. If this returns false, nothing is copied or deleted.
    if (editors &&
        !editors->saveModifiedRecords(*m_library.GetSelectedRecordList(), SavePrompt::SaveDiscardOrCancel))
        return;
    copy(); // Throws when it fails, so nothing is deleted that is not on the clipboard.
    // Relies on the command being enabled only when the library has groups.
    groupsOf(m_library)->deleteKeyPressed();
}

// Takes records from two sources: a copy made in this process, recognised by its class and waited
// for under a progress, or serialized bytes from elsewhere, read by their format. Both then go
// through the same ReadRecords call.
void RecordTransfer::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A copy of ours is held here: the window is served while its bytes are written, and may copy something
    // else meanwhile.
    const auto* copied = dynamic_cast<const CopiedRecordsMimeData*>(data);
    // This counted pointer keeps the bytes alive even if the clipboard drops its data during the
    // wait; `data` and `copied` must not be used after that.
    const CBasePtr<Quillmark::IScrapBytes> held =
        copied ? copied->bytes() : CBasePtr<Quillmark::IScrapBytes>();
    const QByteArray other = data && !copied ? data->data(kRecordListSerializedDataType) : QByteArray();
    std::string ours;
    Status status = held ? held->GetBytes(CreateProgressCallback().get(), ours) : Status::Ok;
    // A view into one of the two buffers above, so it is made only after GetBytes has filled
    // `ours`, and both buffers must last until ReadRecords is done.
    const std::string_view bytes =
        held ? std::string_view(ours) : std::string_view(other.constData(), std::size_t(other.size()));
    ILibraryWindow::RecordList inserted;
    if (status == Status::Ok)
        status = GetDatabaseScrap()->ReadRecords(bytes, *m_library.getDatabase(),
                                                 CreateProgressCallback().get(), inserted);
    showInserted(status, inserted, true);
}

// For records at hand as a list, with no clipboard involved. They are not announced as
// RecordsAdded, so they do not join the group on show.
void RecordTransfer::insertRecordsFromList(const OVServices::IRecordList& records)
{
    ILibraryWindow::RecordList inserted;
    const Status status =
        m_library.getDatabase()->CopyRecords(records, CreateProgressCallback().get(), inserted);
    showInserted(status, inserted, false);
}

// Cancelling shows nothing, and another failure shows only its message; in both cases the list
// stays as it is.
void RecordTransfer::showInserted(Status status, const ILibraryWindow::RecordList& inserted, bool joinGroup)
{
    if (status == Status::Cancelled)
        return;
    if (status != Status::Ok)
        return PresentError(wLocalString("An error occured inserting references into the library.") +
                                L"\n\n" + OVServices::StatusMessage(status),
                            m_library.window());

    // Before they are shown, which may show a list that is no group's.
    const bool joined = joinGroup && m_library.messages().Send(RecordsAdded{.records = inserted}) > 0;
    // When all references are on show, the group is displayed afresh with the new records
    // selected. Otherwise they are joined to the current list: 5 records on show and 2 new ones
    // make 7, with the 2 selected. The list still counts as the group's only if some receiver
    // accepted the new records.
    if (m_library.showingAllReferences())
        m_library.messages().Send(DisplayGroup{.selection = RecordSelection::Given, .selected = inserted});
    else // They take their places in the list's order, as in the whole library's, and the group's if it has
         // them.
        m_library.messages().Send(DisplayList{.records = m_library.currentRecordList()->Union(*inserted),
                                              .selected = inserted,
                                              .shows = joined ? ShownList::Group : ShownList::Other});
}

// Built from the libraries open at the moment of the call, after the two fixed entries for a new
// or a chosen one.
std::vector<MenuEntry> RecordTransfer::copyTargets()
{
    std::vector<MenuEntry> entries{{.title = qLocalString("IDS_LIB_CONTROLLER_NEW"),
                                    .run = [this] { copyRecords(askForNewLibrary); },
                                    .titleHasKey = true},
                                   {.title = qLocalString("IDS_LIB_CONTROLLER_CHOOSE"),
                                    .run = [this] { copyRecords(askForLibrary); },
                                    .titleHasKey = true},
                                   {}};
    const QMDocumentController& documents = QMDocumentController::shared();
    // During an online search the window's own library passes the test below and is offered too,
    // so results can be copied into it. Read-only libraries are listed but disabled. The QPointer
    // turns null if a window closes before its entry is run, and copyRecords then does nothing.
    for (ILibraryWindow* other : documents.libraryDocuments()) {
        // In the online mode the window's own library is another one.
        if (other->getUserDatabase() != m_library.getDatabase())
            entries.push_back(
                {documents.distinctName(*other),
                 [this, other = QPointer(other)] { copyRecords([other] { return other.data(); }); },
                 !other->IsReadOnly()});
    }
    return entries;
}

// The selection is read before the target is chosen, because choosing may run a dialog or open
// another window.
void RecordTransfer::copyRecords(const std::function<ILibraryWindow*()>& chooseTarget)
{
    const auto records = m_library.GetSelectedRecordList();
    ILibraryWindow* target = chooseTarget();
    if (!target)
        return;
    ILibraryWindow::RecordList copies;
    // Writes to the target's own library, even if its window is showing an online search. A
    // failure leaves here, before any group is posted.
    FailOnError(target->getUserDatabase()->CopyRecords(*records, CreateProgressCallback().get(), copies));
    if (ILibraryGroups* groups = groupsOf(*target))
        groups->postAutoGroup(GroupKind::CopiedReferences, *copies);
}
