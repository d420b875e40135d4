/*
 * Opens, finds, saves and closes the reference windows of one library, next to its one Quick Edit
 * pane. m_windows holds the open windows, oldest first: openWindow() adds to it, a window's
 * `closed` signal takes from it, and most lookups go through windowOf() or windowsOf(). While a
 * window has the record that Quick Edit shows, lockQuickEdit() locks the pane. The library's
 * messages drive the end: first the question whether it may close or the request to store unsaved
 * work, and at closing closeAll().
 */
#include "desktop/editor/ReferenceEditors.h"

#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/editor/window/QMReferenceWindow.h"
#include "desktop/editor/window/ReferenceWindowController.h"
#include "desktop/shell/editing/PDFRecordDataSource.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/frames/WindowFrame.h"

#include <QScreen>

using OVServices::IRecordList;

namespace {

constexpr QPoint kCascadeStep(24, 24);

} // namespace

ReferenceEditors::ReferenceEditors(ILibraryWindow& library)
    : QObject(&library), m_library(library), m_quickEdit(library)
{
    library.providers().provide<IReferenceEditors>(this);
    // Into the library's own records, as they show: not while the Trash or a group that can't take one is
    // shown, nor an online search.
    CommandTarget::of(&library).handle(
        kNewReference, [this] { OnReferencesNewReference(); },
        [&library] {
            // A library that provides no groups has no Trash showing, so a null here doesn't
            // disable the command.
            const auto* groups = library.providers().find<ILibraryGroups>();
            return !library.IsReadOnly() && library.displayMode() != DisplayMode::Online &&
                   !(groups && (groups->isTrashActive() || groups->isReadOnlyActive()));
        });
    // Each load can bring Quick Edit to a record that a window has open, or away from one.
    connect(&m_quickEdit.edited(), &EditedRecord::loaded, this, &ReferenceEditors::lockQuickEdit);
    // Drops the copy only; shownList() makes the next one when a window asks for it.
    connect(&library, &ILibraryWindow::shownRecordsChanged, this, [this] { m_shownList = nullptr; });
    library.messages().Listen<LibraryMayClose>(this, [this](LibraryMayClose& question) {
        // A refusal by an earlier listener stands, and the user is then not asked to save for a
        // closing that won't happen.
        question.refused = question.refused || !canCloseModifiedReferences();
    });
    library.messages().Listen<StoreUnsavedWork>(
        this, [this](StoreUnsavedWork& request) { storeUnsavedWork(request.ending); });
    library.messages().Listen<LibraryClosing>(this, [this](LibraryClosing&) { closeAll(); });
    library.messages().Listen<LibraryReadOnlyChanged>(this, [this](LibraryReadOnlyChanged&) {
        m_quickEdit.edited().noteReadOnlyChanged();
        for (ReferenceWindowController* window : m_windows)
            window->edited().noteReadOnlyChanged();
    });
}

ReferenceEditors::~ReferenceEditors()
{
    // As children they would be deleted anyway, but only after the members of this class are gone.
    // The list is emptied first, so that nothing set off by a deletion finds a deleted window in
    // it.
    qDeleteAll(std::exchange(m_windows, {}));
}

void ReferenceEditors::OnReferencesNewReference()
{
    openWindow({});
}

bool ReferenceEditors::makeWayFor(const RecordId& id)
{
    if (ReferenceWindowController* open = windowOf(id)) {
        open->followShownList();
        BringToFront(&open->referenceWindow());
        return false;
    }
    if (m_quickEdit.refID() != id || !m_quickEdit.edited().recordChanged())
        return true;
    if (!m_quickEdit.saveIfChanged(SavePrompt::SaveDiscardOrCancel))
        return false;
    // Saving also counts as done when the user chose Don't Save. Whatever edits that left go now,
    // so that the pane and the new window don't both hold some.
    m_quickEdit.edited().revert();
    return true;
}

void ReferenceEditors::editReferences(const IRecordList& records)
{
    // A copy, since opening a record marks it read, which can take it out of the list.
    const auto first = records.CopyRange(0, std::min(records.GetCount(), kMostOpenedAtOnce));
    // Each record stands for itself: one that is open already, that the user keeps in Quick Edit,
    // or that fails to open is passed over, and the next is tried.
    for (const RecordId& id : first->GetRecordIDs()) {
        if (makeWayFor(id))
            RunReportingFailures([&] { openWindow(id); });
    }
}

const IRecordList& ReferenceEditors::shownList()
{
    if (!m_shownList)
        m_shownList = m_library.currentRecordList();
    return *m_shownList;
}

void ReferenceEditors::enableSearchHighlight(const QStringList& terms, Field field)
{
    m_quickEdit.table().enableSearchHighlight(terms, field);
}

IReferenceEditor* ReferenceEditors::getOpenRefWinCon(const RecordId& id) const
{
    return windowOf(id);
}

IReferenceEditor* ReferenceEditors::getOpenEditor(const RecordId& id) const
{
    if (ReferenceWindowController* window = windowOf(id))
        return window;
    // Quick Edit can hold a record while it is hidden. That counts as open only if there are edits
    // in it.
    const bool isInUse = m_quickEdit.isShowing() || m_quickEdit.edited().recordChanged();
    return id && isInUse && m_quickEdit.refID() == id ? &m_quickEdit : nullptr;
}

IReferenceEditor* ReferenceEditors::getQuickEditControllerForRecord(const RecordId& id)
{
    return m_quickEdit.loadIfSelected(id) ? &m_quickEdit : nullptr;
}

bool ReferenceEditors::saveModifiedRecords(const IRecordList& records, SavePrompt prompt)
{
    const auto save = [prompt](ReferenceEditor* editor) { return editor->saveIfChanged(prompt); };
    // Stops at the first editor that isn't saved; those before it stay saved.
    return std::ranges::all_of(windowsOf(records), save) && save(&m_quickEdit);
}

bool ReferenceEditors::closeRefWindow(const RecordId& id)
{
    ReferenceWindowController* window = windowOf(id);
    // A record without a window counts as closed.
    return !window || window->closeRefWindow();
}

void ReferenceEditors::discardEditsOf(const IRecordList& records)
{
    // windowsOf() gives a copy, which the loop needs: closing a window takes it out of m_windows.
    for (ReferenceWindowController* window : windowsOf(records)) {
        if (!window->isBusy()) {
            // Reverted first, so that closing finds no edits to ask about.
            window->edited().revert();
            window->closeRefWindow();
        }
    }
    if (records.Contains(m_quickEdit.refID()))
        m_quickEdit.edited().revert();
}

RecordId ReferenceEditors::busyWindowOf(const IRecordList& records) const
{
    const Windows windows = windowsOf(records);
    const auto busy = std::ranges::find_if(windows, &ReferenceWindowController::isBusy);
    return busy == windows.end() ? RecordId() : (*busy)->refID();
}

void ReferenceEditors::moveRefWindows(const IRecordList& from, const IRecordList& to)
{
    for (ReferenceWindowController* window : windowsOf(from)) {
        // The two lists go by position: with A, B, C in `from` and X, Y in `to`, a window on B
        // moves to Y, and one on C, at index 2, stays. IndexOf() has an answer here, since
        // windowsOf() gives only windows whose record is in `from`.
        if (const int index = *from.IndexOf(window->refID()); index < to.GetCount())
            RunReportingFailures([&] { window->edited().moveTo(to.GetRecordID(index)); });
    }
}

void ReferenceEditors::openWindow(const RecordId& id)
{
    auto opened = std::make_unique<ReferenceWindowController>(m_library, *this);
    // May fail for a record that can't be read. The unique_ptr still owns the window then and
    // deletes it, and m_windows has not been touched.
    opened->setRecordInfo(id);
    opened->setParent(this);
    ReferenceWindowController* controller = opened.release();
    // Must come before push_back(), as the window is placed by the last one in m_windows, which
    // would otherwise be itself.
    cascade(controller->referenceWindow());
    m_windows.push_back(controller);

    connect(&controller->edited(), &EditedRecord::stateChanged, this, &ReferenceEditors::lockQuickEdit);
    connect(controller, &ReferenceWindowController::closed, this, [this, controller] {
        std::erase(m_windows, controller);
        // The signal comes from the controller itself, whose code is still running, so it can't be
        // deleted on the spot.
        controller->deleteLater();
    });
    lockQuickEdit();
    BringToFront(&controller->referenceWindow());
}

void ReferenceEditors::cascade(QWidget& window) const
{
    if (m_windows.empty() && window.testAttribute(Qt::WA_Moved))
        return; // Where the last one was closed.
    const QWidget* before = m_windows.empty() ? m_library.window() : &m_windows.back()->referenceWindow();
    // Its frame, title bar and borders with it, stays within the screen: the window shrinks to the room there
    // is, and the cascade begins again at the top, and at the left, where the step would take it past an
    // edge.
    const QRect screen = window.screen()->availableGeometry(), room = RoomOnScreen(window);
    window.resize(window.size().boundedTo(room.size()));
    // The screen less the room is what title bar and borders take. On a screen of 1920 by 1080
    // with a room of 1900 by 1040, a window of 800 by 600 has a frame of 820 by 640. After one at
    // (1200, 500) it would start at (1224, 524) and pass both edges, so it goes to the top left
    // corner.
    const QSize frame = window.size() + (screen.size() - room.size());
    QRect placed(before->pos() + kCascadeStep, frame);
    if (placed.right() > screen.right())
        placed.moveLeft(screen.left());
    if (placed.bottom() > screen.bottom())
        placed.moveTop(screen.top());
    window.move(placed.topLeft());
}

ReferenceWindowController* ReferenceEditors::windowOf(const RecordId& id) const
{
    const auto found = std::ranges::find(m_windows, id, &ReferenceWindowController::refID);
    // Windows with a new reference have an empty id too; without the test for `id`, asking for no
    // record would find one of them.
    return id && found != m_windows.end() ? *found : nullptr;
}

ReferenceEditors::Windows ReferenceEditors::windowsOf(const IRecordList& records) const
{
    Windows windows = m_windows;
    std::erase_if(windows, [&](const auto* window) { return !records.Contains(window->refID()); });
    return windows;
}

void ReferenceEditors::lockQuickEdit()
{
    m_quickEdit.edited().setLocked(windowOf(m_quickEdit.refID()) != nullptr);
}

bool ReferenceEditors::canCloseModifiedReferences()
{
    // The newest goes first. The loop ends because a window that has closed is erased through its
    // `closed` signal before closeRefWindow() returns; a close that put this off would be asked
    // for again and again.
    while (!m_windows.empty()) {
        if (!m_windows.back()->closeRefWindow())
            return false;
    }
    return m_quickEdit.saveIfChanged(SavePrompt::SaveDiscardOrCancel);
}

void ReferenceEditors::storeUnsavedWork(bool ending)
{
    // Quick Edit first, which a window's save could otherwise ask to follow the selection.
    m_quickEdit.storeUnasked(ending);
    // Goes on past a failure, which the editor tells of itself, so that one bad record doesn't
    // cost the others their edits.
    for (ReferenceWindowController* window : m_windows) {
        window->storeUnasked(ending);
        if (IPdfPane* pane = window->pdfController())
            pane->saveIfChanged(); // Unasked, which saves.
    }
}

void ReferenceEditors::closeAll()
{
    qDeleteAll(std::exchange(m_windows, {}));
    // Cleared before the pane is set to no record, so that no edits are left by then to ask about.
    m_quickEdit.edited().clear();
    m_quickEdit.setRecordInfo({});
}
