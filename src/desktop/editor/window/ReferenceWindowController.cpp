/*
 * Runs one reference window by joining the edited record, the QMReferenceWindow and, where the
 * library provides one, a PDF pane. The constructor attaches command handlers to the window and
 * listens to the record, so edits reach the window through updateWindow() and saves reach the
 * library through updateLibrary(). setRecordInfo() loads what is shown, and stepping through the
 * list ends there too. Closing passes through onCloseRequested(), which saves or asks before the
 * record is let go. Two flags carry state between these paths: m_followsList decides whether
 * stepping works, and m_isAnnounced whether the library still has to hear of a new reference.
 */
#include "desktop/editor/window/ReferenceWindowController.h"

#include "desktop/editor/EditorCommands.h"
#include "desktop/editor/ReferenceEditors.h"
#include "desktop/editor/commands/ReferenceSpellCheck.h"
#include "desktop/editor/table/QMRatingItemView.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/editor/window/PrintedReference.h"
#include "desktop/editor/window/QMReferenceWindow.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/features/IFindFullText.h"
#include "desktop/shell/features/IRecordUpdates.h"
#include "desktop/shell/features/IReferenceEmail.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IRecordListExtension.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/printing/CustomPrintingView.h"
#include "widgets/rating/Stars.h"

#include <QCloseEvent>
#include <QTextDocument>

using namespace Common::Preferences;

namespace {

// The frame is kept per library, in its user database, as base64 text, because the property is a
// string and Qt's saved geometry is binary.
constexpr auto kWindowFrame = OVServices::DatabaseProperty::ReferenceWindowFrame;
// Whether the last window of the library to close showed the reference or its PDF.
constexpr auto kLayout = OVServices::DatabaseProperty::ReferenceWindowLayout;
// On restoring, only kPdfLayout is compared, so whatever else is stored brings the reference to
// the front.
constexpr std::string_view kReferenceLayout = "0", kPdfLayout = "2";

// The library runs these for the selected record, so ours is selected first.
constexpr std::string_view kLibraryCommands[] = {
    "references.viewSourceRecord", "references.viewRelatedRecords", "references.createCitationReport"};

// The services take record lists, so a single id is wrapped in a list of one.
CBasePtr<OVServices::IRecordList> listOf(const RecordId& id)
{
    return GetDatabaseService()->CreateRecordList({&id, 1});
}

} // namespace

// The window is built from edited() and table(), which belong to the base class and so exist
// before it. The PDF pane goes in before restoreWindowFrame(), which applies the stored layout
// only when there is a pane.
ReferenceWindowController::ReferenceWindowController(ILibraryWindow& library, ReferenceEditors& editors)
    : ReferenceEditor(library),
      m_editors(editors),
      m_window(std::make_unique<QMReferenceWindow>(edited(), table()))
{
    handleCommands();
    handleMarkCommands();
    handleLibraryCommands();

    connect(m_window.get(), &QMReferenceWindow::closeRequested, this,
            &ReferenceWindowController::onCloseRequested);
    // The spelling panel serves the reference in front; a check of a list keeps it locked to its own.
    connect(m_window.get(), &QMReferenceWindow::activated, this,
            [this] { QMRefsSpellChecker::getInstance().makeSpellTarget(spellCheck()); });
    connect(m_window.get(), &QMReferenceWindow::deactivated, this,
            [this] { QMRefsSpellChecker::getInstance().deactivateSpellTarget(spellCheck()); });
    // A change of content or of state alters the title, the modified mark, the dates or the read
    // button, so both lead to the same full refresh.
    for (const auto signal : {&EditedRecord::contentChanged, &EditedRecord::stateChanged})
        connect(&edited(), signal, this, &ReferenceWindowController::updateWindow);
    connect(&edited(), &EditedRecord::saved, this, &ReferenceWindowController::updateLibrary);
    // Without a provider m_pdfPane stays null, and the window has no tabs; code that uses the pane
    // elsewhere has to test for that.
    if (auto* panes = library.providers().find<IPdfPanes>()) {
        m_pdfPane = panes->makePane(*this);
        m_window->addPdfPane(*m_pdfPane->widget());
        m_pdfPane->handleCommandsOn(m_window.get());
        m_pdfPane->onTitleChanged([this](const QString& title) { m_window->setPdfTitle(title); });
        for (const auto signal : {&EditedRecord::contentChanged, &EditedRecord::stateChanged})
            connect(&edited(), signal, this, [this] { m_pdfPane->sourceChanged(); });
    }
    restoreWindowFrame();
    // Once the library turns to another group, its list is no longer the one being stepped
    // through. neighbour() then answers empty until followShownList() is called.
    library.messages().Listen<GroupWillChange>(this, [this](GroupWillChange&) { m_followsList = false; });
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged&) { updateWindow(); });
}

// Defined here because the header only declares QMReferenceWindow, and the unique_ptr needs the
// complete type to delete it.
ReferenceWindowController::~ReferenceWindowController() = default;

void ReferenceWindowController::OnActivatePDF()
{
    m_window->showPdfPane(true);
}

bool ReferenceWindowController::hasRecord() const
{
    return edited().hasRecord();
}

bool ReferenceWindowController::isInTrash() const
{
    return edited().isInTrash();
}

// The table lies on the reference's tab, so that tab comes to the front before the attach command
// runs on the table.
void ReferenceWindowController::attachPDF(QWidget*)
{
    m_window->showPdfPane(false);
    CommandRouter::shared().run(kAttachFile.id, &table());
}

std::optional<CStyledString> ReferenceWindowController::currentPDFField() const
{
    return record().GetField(Field::FileAttachments);
}

// Replaces the loaded record without asking, so callers that must not lose edits call
// saveIfChanged() first, as doNextPrevRecord() does.
void ReferenceWindowController::setRecordInfo(const RecordId& id)
{
    // Taken before loading, so that stepping from record to record stays on the same field. If the
    // new record has no row for it, the first row is selected at the end.
    const Field field = table().selectedField();
    id ? edited().load(id) : edited().loadNew(library().getDatabase());
    if (!id) // A new reference has its fields to fill first.
        m_window->showPdfPane(false);
    // A stored record is known to the library already. A new one leaves this false, and
    // updateLibrary() announces it at its first save.
    m_isAnnounced = static_cast<bool>(id);
    if (id && bReadIfOpenInReferenceWindow && !IsRead())
        markReadUnasked();
    if (!table().selectRow(field))
        table().selectFirstRow();
}

// The user didn't ask for this change, so a failure isn't always shown: a StatusError is either
// passed on to RunReportingFailures or dropped here.
void ReferenceWindowController::markReadUnasked()
{
    RunReportingFailures([this] {
        try {
            edited().setMark(Field::ReadStatus, L"1");
        } catch (const StatusError& error) {
            // m_editors decides whether this status is worth telling. It is asked here because it
            // is shared by the editors, while this controller knows only its own window.
            if (m_editors.tellUnaskedFailure(error.status()))
                throw;
            // A dropped failure must not linger as the last error, where it could be taken for
            // that of a later action.
            FailureReporter::shared().clearLastError();
        }
    });
}

// The enabled state of Next and Previous rests on this flag through neighbour(), so the command
// states have to be asked for again.
void ReferenceWindowController::followShownList()
{
    m_followsList = true;
    CommandRouter::shared().invalidate();
}

// close() leads to onCloseRequested() by way of the window's signal, and answers false when the
// event wasn't accepted there.
bool ReferenceWindowController::closeRefWindow()
{
    return m_window->close();
}

void ReferenceWindowController::handleCommands()
{
    CommandTarget& commands = CommandTarget::of(m_window.get());
    const auto isLocal = [this] { return !isOnline(); };
    // The window's Save is the PDF's too, where its notes are what changed.
    const auto pdfCanSave = [this] { return m_pdfPane && m_pdfPane->canSave(); };
    commands.handle(
        kSave,
        [this, pdfCanSave] {
            // The command is enabled when either part can save, so each is tested again here. With
            // only PDF notes changed, the reference isn't saved, and the other way round.
            if (canSave())
                save(SavePrompt::None);
            if (pdfCanSave())
                m_pdfPane->save();
        },
        [this, pdfCanSave] { return canSave() || pdfCanSave(); });
    // Enabled on the same condition that updateWindow() uses for the modified mark, so the two
    // agree.
    commands.handle(
        kRevert, [this] { doQMRevert(); },
        [this](CommandState& state) {
            state.enabled = edited().recordChanged() && !isOnline();
            state.title = qLocalString("Re&vert Reference");
        });
    commands.handle(kPageSetup, [this] { RunPageSetup(m_window.get()); }, isLocal);
    commands.handle(kPrint, [this] { print(); }, isLocal);
    commands.handle(
        kNewReference, [this] { m_editors.OnReferencesNewReference(); },
        [this] { return !library().IsReadOnly(); });
    commands.handle(
        kSpellCheck, [this] { QMRefsSpellChecker::getInstance().checkReference(spellCheck()); },
        [this] { return !isReadOnly(); });
    // Both commands share their code: step is 1 for the next row and -1 for the previous one, and
    // a command is enabled only while neighbour() finds a record there.
    for (const auto& [command, step] : {std::pair(&kNextReference, 1), std::pair(&kPreviousReference, -1)}) {
        commands.handle(
            *command, [this, step] { doNextPrevRecord(step); },
            [this, step] { return static_cast<bool>(neighbour(step)); });
    }
}

void ReferenceWindowController::handleMarkCommands()
{
    // Of the two commands, only the one that would change the status is enabled, and neither is
    // when the reference is read-only.
    for (const bool read : {true, false}) {
        CommandTarget::of(m_window.get())
            .handle(
                read ? kMarkAsRead : kMarkAsUnread,
                [this, read] { edited().setMark(Field::ReadStatus, read ? L"1" : L"0"); },
                [this, read] { return !isReadOnly() && IsRead() != read; });
    }
    // Zero stars is a rating of its own, so the loop runs from 0 through kMax and kRate needs kMax
    // + 1 entries. The stored text is parsed to a star count, and the command with that count is
    // checked.
    for (int stars = 0; stars <= Stars::kMax; ++stars) {
        CommandTarget::of(m_window.get())
            .handle(
                kRate[stars], [this, stars] { QMRatingItemView::rate(edited(), stars); },
                [this, stars](CommandState& state) {
                    state.enabled = !isReadOnly();
                    state.checked = Stars::FromText(edited().untypedField(Field::Rating).text()) == stars;
                });
    }
}

void ReferenceWindowController::handleLibraryCommands()
{
    // A command that isn't registered is skipped, so the window does without it.
    for (const std::string_view id : kLibraryCommands) {
        const Command* command = CommandRegistry::find(id);
        if (!command)
            continue;
        CommandTarget::of(m_window.get())
            .handle(
                *command,
                [this, id] {
                    // Selecting does nothing when the reference isn't in the shown list, and the
                    // library may be viewing another record still. The command runs only if the
                    // viewed record is ours, or it would act on the wrong one.
                    selectInLibrary();
                    if (library().viewedRecord() == refID())
                        CommandRouter::shared().run(id, library().window());
                },
                [this, id] {
                    // While the library views another record, its command state speaks of that
                    // record. Being in the list is then enough to enable ours; once our record is
                    // viewed, the library's own state counts.
                    return rowInLibrary() && (library().viewedRecord() != refID() ||
                                              CommandRouter::shared().state(id, library().window()).enabled);
                });
    }
    // E-mail takes the window's own reference, once stored, whatever the library's list shows.
    if (const Command* command = CommandRegistry::find("references.email")) {
        CommandTarget::of(m_window.get())
            .handle(
                *command,
                [this] {
                    if (auto* email = library().providers().find<IReferenceEmail>())
                        email->emailReference(*listOf(refID()));
                },
                [this] { return refID() && library().providers().find<IReferenceEmail>(); });
    }
    // Full texts are found for the window's own reference, whatever the library's list shows, but for one in
    // the Trash, which takes no files; signing in is the library's.
    if (const Command* command = CommandRegistry::find("references.findFullText")) {
        CommandTarget::of(m_window.get())
            .handle(
                *command,
                [this] {
                    if (auto* fullText = library().providers().find<IFindFullText>())
                        fullText->findFullText(listOf(refID()));
                },
                [this] {
                    const auto* fullText = library().providers().find<IFindFullText>();
                    return refID() && !edited().isInTrash() && fullText && fullText->canFindFullText();
                });
    }
    // Forwarded whole: both the action and the enabled state are those of the library's window.
    if (const Command* command = CommandRegistry::find("references.authenticate")) {
        CommandTarget::of(m_window.get())
            .handle(
                *command, [this, command] { CommandRouter::shared().run(command->id, library().window()); },
                [this, command] {
                    return CommandRouter::shared().state(command->id, library().window()).enabled;
                });
    }
    // Updates are found for the window's own reference, whatever the library's list shows.
    if (const Command* command = CommandRegistry::find("references.findUpdates")) {
        CommandTarget::of(m_window.get())
            .handle(
                *command,
                [this] {
                    if (auto* updates = library().providers().find<IRecordUpdates>())
                        updates->findUpdates(*listOf(refID()));
                },
                [this] {
                    const auto* updates = library().providers().find<IRecordUpdates>();
                    return refID() && updates && updates->canFindUpdates();
                });
    }
}

// Each property is applied only if it could be read; otherwise the window keeps the frame and tab
// that it has.
void ReferenceWindowController::restoreWindowFrame()
{
    std::string frame;
    if (GetDatabaseExtension()->GetDatabaseProperty(*library().getUserDatabase(), kWindowFrame, frame) ==
        Status::Ok)
        RestoreWindowFrame(*m_window, QByteArray::fromBase64(QByteArray::fromStdString(frame)));
    std::string layout;
    if (m_pdfPane && GetDatabaseExtension()->GetDatabaseProperty(*library().getUserDatabase(), kLayout,
                                                                 layout) == Status::Ok)
        m_window->showPdfPane(layout == kPdfLayout);
}

// Each early return leaves the event unaccepted, and so the window open. Whatever can still stop
// the closing comes first; only after that are the layout stored, the spelling target given up and
// the record cleared.
void ReferenceWindowController::onCloseRequested(QCloseEvent& event)
{
    // A busy window that refuses to close, or one with changes to ask about, may lie behind
    // others, so it is raised for the user to see why.
    if (isBusy() || (edited().recordChanged() && !m_window->isActiveWindow()))
        BringToFront(m_window.get());
    if (isBusy() || !saveIfChanged(SavePrompt::SaveDiscardOrCancel) ||
        (m_pdfPane && !m_pdfPane->mayCloseWindow()))
        return;
    // A library that can't be written just doesn't remember them.
    OVServices::IDatabase& database = *library().getUserDatabase();
    std::ignore = GetDatabaseExtension()->SetDatabaseProperty(
        database, kWindowFrame, m_window->saveGeometry().toBase64().toStdString());
    if (m_pdfPane)
        std::ignore = GetDatabaseExtension()->SetDatabaseProperty(
            database, kLayout, std::string(m_window->showsPdfPane() ? kPdfLayout : kReferenceLayout));
    // The spelling target belongs to the loaded reference, so it is resigned before the record is
    // cleared.
    QMRefsSpellChecker::getInstance().resignSpellTarget(spellCheck());
    edited().clear();
    event.accept();
    // Sent last, so that listeners find the record already cleared and the event accepted.
    emit closed();
}

void ReferenceWindowController::doQMRevert()
{
    const Alert question{
        .text = wLocalString("Discard all changes to this reference?") + L"\r\r" +
                wLocalString("Reverting will discard any unsaved changes and restore the most recently saved "
                             "version."),
        .buttons = {wLocalString("Revert"), wLocalString("Cancel")},
        .parent = m_window.get()};
    // Buttons are numbered in the order given above, so 0 is Revert and any other answer keeps the
    // edits.
    if (PresentAlert(question).button != 0)
        return;
    edited().revert();
    table().selectFirstRow();
}

void ReferenceWindowController::print()
{
    QTextDocument document;
    WritePrintedReference(document, edited(), table());
    CustomPrintingView pages(document);
    pages.leftHeader = qLocalString("(%@)", makeWindowTitle());
    pages.rightHeader = qLocalString("Page: %@", PrintViewPageNumberToken);
    pages.runPrintOperation(makeWindowTitle(), m_window.get());
}

// Looked up afresh at each call, since the shown list can change between calls. Empty when the
// list lacks this reference.
std::optional<int> ReferenceWindowController::rowInLibrary()
{
    return m_editors.shownList().IndexOf(refID());
}

// With three records shown and ours in row 2, a step of 1 gives row 3, which isn't below the
// count, so the answer is empty; a step of -1 gives row 1. A new reference, or one missing from
// the list, has no neighbours.
RecordId ReferenceWindowController::neighbour(int step)
{
    const auto row = m_followsList && !edited().IsNewRecord() ? rowInLibrary() : std::nullopt;
    const OVServices::IRecordList& shown = m_editors.shownList();
    return row && *row + step >= 0 && *row + step < shown.GetCount() ? shown.GetRecordID(*row + step)
                                                                     : RecordId();
}

// Needs a neighbour in that direction: an empty id would make setRecordInfo() open a new
// reference. The commands are disabled when there is none.
void ReferenceWindowController::doNextPrevRecord(int step)
{
    // Taken first: saving may move this record in the list.
    const RecordId next = neighbour(step);
    // Either check can stop the step, the first when the user cancels or saving fails, the second
    // when m_editors won't make way for the next record. The present one then stays loaded.
    if (!saveIfChanged(SavePrompt::SaveDiscardOrCancel) || !m_editors.makeWayFor(next))
        return;
    setRecordInfo(next);
    selectInLibrary();
}

void ReferenceWindowController::updateLibrary()
{
    // The exchange sets the flag as it reads it, so a new reference is announced at its first save
    // and later saves go straight to the selection below.
    if (!std::exchange(m_isAnnounced, true)) {
        // The row is added to the shown list only if it isn't there yet and the list takes
        // additions. RecordsAdded is sent in either case.
        if (!rowInLibrary() && !library().IsTableViewReadOnly())
            library().messages().Send(AppendRecords{{}, listOf(refID())});
        library().messages().Send(RecordsAdded{{}, listOf(refID())});
    }
    selectInLibrary();
}

// A reference outside the shown list leaves the library's selection as it is.
void ReferenceWindowController::selectInLibrary()
{
    if (rowInLibrary())
        library().selectRecords(*listOf(refID()));
}

// Only the text "1" counts as read; an empty field is unread.
bool ReferenceWindowController::IsRead() const
{
    return edited().untypedField(Field::ReadStatus).text() == L"1";
}

// The title is the reference's temporary citation without its delimiters, followed by the
// library's name if the preference asks for it. A reference with no id yet is called new.
QString ReferenceWindowController::makeWindowTitle() const
{
    QString title = qLocalString("New Reference");
    if (std::string citation; refID()) {
        // Returning the present title directly also keeps the library's name from being appended a
        // second time.
        if (GetRecordListExtension()->GetTemporaryCitations(*listOf(refID()), citation) != Status::Ok ||
            citation.empty())
            return m_window->title(); // It has been deleted.
        // Cuts as many characters as each delimiter has. If they were { and }, "{Smith, 2001 #12}"
        // would become "Smith, 2001 #12".
        title = ToQString(citation).mid(strOpenExpr.qstring().size());
        title.chop(strCloseExpr.qstring().size());
    }
    return bShowNameInRefWindow ? title + " (" + library().displayName() + ")" : title;
}

void ReferenceWindowController::updateWindow()
{
    // A change of preferences can arrive while no record is loaded, when there is nothing to show.
    if (!edited().hasRecord())
        return;
    m_window->setTitle(makeWindowTitle());
    // An online reference never shows as modified, just as it can't be reverted.
    m_window->setWindowModified(edited().recordChanged() && !isOnline());
    m_window->setStatusBarTimestamps(edited().recordRevertFrame().GetTimestamps());
    m_window->updateReadStatusButton(IsRead());
}
