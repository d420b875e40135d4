/*
 * Builds a library's window and joins the parts around it: the controller that knows the
 * databases, the list that decides which records show, the table that draws them, and the viewer
 * and search beside it. Requests come in as calls or messages and mostly go on to the list, whose
 * signals come back here to update cells, commands and preview. Order matters: the list exists
 * before the controllers that take it, and signals are connected once both exist. show() restores
 * the window's state and close() stores it, before the database is closed.
 */
#include "desktop/library/LibraryDocument.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/library/LibraryTrash.h"
#include "desktop/library/actions/ActionCommands.h"
#include "desktop/library/file/LibraryFile.h"
#include "desktop/library/list/QMLibraryHeaderView.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/list/ReadAndRatingEdits.h"
#include "desktop/library/list/ReferenceList.h"
#include "desktop/library/list/ReferenceListCommands.h"
#include "desktop/library/preview/QMPreviewView.h"
#include "desktop/library/preview/RecordViewer.h"
#include "desktop/library/search/QuickSearch.h"
#include "desktop/library/window/LibraryPanes.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "desktop/library/window/StatusLine.h"
#include "desktop/library/window/WindowCommands.h"
#include "desktop/library/window/WindowState.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/library/StatusProgress.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/prefs/AppearancePreferences.h"

namespace {

// A library shared with the account goes by the name that the account lists it under, its owner's.
QString DisplayNameOf(const CPath& path, OVServices::IDatabase& database)
{
    // Stays empty when the property can't be read; the name then falls back to the file's own, as
    // it does for every other kind of file.
    std::string owner;
    if (KindOfFile(path) == FileKind::TeamLibrary &&
        GetDatabaseExtension()->GetDatabaseProperty(
            database, OVServices::DatabaseProperty::SharedLibraryOwner, owner) == Status::Ok &&
        !owner.empty())
        return QString::fromStdString(owner);
    return path.get_item(CPath::item_name).qstring();
}

} // namespace

// The database is dereferenced at once for the name, so it must not be null; the library factory
// checks that before it makes a document.
LibraryDocument::LibraryDocument(const CPath& path, const CBasePtr<OVServices::IDatabase>& database)
    : m_displayName(DisplayNameOf(path, *database)),
      m_controller(database),
      m_window(std::make_unique<QMLibraryWindow>())
{
    m_window->setWindowTitle(m_displayName);
    // Another library of the name may open or close.
    const QMDocumentController& documents = QMDocumentController::shared();
    connect(&documents, &QMDocumentController::libraryOpened, this, &LibraryDocument::retitle);
    connect(&documents, &QMDocumentController::libraryClosed, this, &LibraryDocument::retitle);
    QMLibraryView& table = m_window->tableView();
    table.setFont(libraryListFont());
    table.header().displayColumns();
    // Made before createControllers(), which passes it on, and before followList(), which connects
    // to its signals.
    m_list = std::make_unique<ReferenceList>(m_controller, table);

    createControllers();
    followList();
    listenToMessages();
    // The copy is made of the user's database, so the command is offered only while that is the
    // one the window works on.
    CommandTarget::of(this).handle(
        kSaveACopy, [this] { LibraryFile::saveACopyAs(*getUserDatabase()); },
        [this] { return m_controller.isOwnView(); });
}

LibraryDocument::~LibraryDocument()
{
    // The controllers refer to the list and to the window's views. Members are destroyed right
    // after this body, but QObject children only later, in the base class, so the controllers have
    // to go here, before what they use.
    deleteControllers();
}

QWidget* LibraryDocument::window() const
{
    return m_window.get();
}

void LibraryDocument::setPane(Pane pane, QWidget* widget)
{
    m_window->panes().setPane(pane, widget);
}

void LibraryDocument::setPaneTitle(Pane pane, const QString& title)
{
    m_window->panes().setPaneTitle(pane, title);
}

void LibraryDocument::revealPane(Pane pane)
{
    m_window->panes().revealPane(pane);
}

ILibraryWindow::RecordList LibraryDocument::currentRecordList() const
{
    // A copy, so that the caller holds a list apart from the one on screen.
    return m_list->shown()->Copy();
}

ILibraryWindow::RecordList LibraryDocument::GetSelectedRecordList() const
{
    return m_list->selected();
}

int LibraryDocument::selectedCount() const
{
    return m_window->tableView().numberOfSelectedRows();
}

int LibraryDocument::shownCount() const
{
    return m_list->shown()->GetCount();
}

ILibraryWindow::RecordList LibraryDocument::joinedRecords() const
{
    return m_list->joined();
}

RecordId LibraryDocument::viewedRecord() const
{
    return m_list->viewedRecord();
}

bool LibraryDocument::showingAllReferences() const
{
    return m_list->showingAllReferences();
}

bool LibraryDocument::showingGroup() const
{
    return m_list->showingGroup();
}

// Told by the records, not by the selected group: any list can be shown over any group.
bool LibraryDocument::showingTrashRecords() const
{
    CBasePtr<OVServices::IDatabase> holder;
    const RecordList& shown = m_list->shown();
    // The viewed record decides; when none is viewed, the first shown one stands in for it. With
    // five records shown and none viewed, that is the one at index 0. An empty list leaves the id
    // null, and the answer is no.
    const RecordId id = viewedRecord() || shown->GetCount() == 0 ? viewedRecord() : shown->GetRecordID(0);
    return id && shown->GetDatabase(id, holder) == Status::Ok && holder->IsTrash();
}

bool LibraryDocument::IsTableViewReadOnly() const
{
    return IsReadOnly() || showingTrashRecords();
}

void LibraryDocument::displayRecordList(RecordList records, RecordList selected)
{
    m_list->displayRecordList(records, ShownList::Other, RecordSelection::Given, selected);
}

void LibraryDocument::displayCreatedRecords(const std::function<RecordList()>& creating)
{
    m_list->displayCreatedRecords(creating);
}

void LibraryDocument::selectRecords(const OVServices::IRecordList& records)
{
    m_list->selectRecords(records);
}

void LibraryDocument::editReferences(RecordList records)
{
    // Editing is a service that another part provides. Without it, the request does nothing.
    if (auto* editors = providers().find<IReferenceEditors>())
        editors->editReferences(*records);
}

void LibraryDocument::readShownRows()
{
    m_window->tableView().readShownRows();
}

void LibraryDocument::show()
{
    // Restored before the window is shown, so that it appears in its stored state at once. m_shown
    // is set last and tells close() that there is a state worth storing.
    WindowState::restore(*m_window, m_controller);
    new WindowCommands(*this, *m_window);
    m_window->buildToolbar();
    m_window->tableView().setFocus();
    m_window->show();
    m_shown = true;
}

void LibraryDocument::close()
{
    // First of all, so that no change of preferences reaches a document whose window is going
    // away.
    Controller::MessageBus::application().Disconnect(this);
    if (m_shown) // One opened hidden keeps the state that it was stored with.
        WindowState::store(*m_window, m_controller);
    m_window->hide(); // Its rows can't be read any more.
    // A library that has let go of its order sorts whole here: the window is gone meanwhile.
    m_list->storeSort();
    // Comes last, because storing the window's state and the sort order still works with this
    // library.
    FailOnError(getUserDatabase()->CloseAside());
}

void LibraryDocument::createControllers()
{
    QMLibraryView& table = m_window->tableView();
    // Only the viewer and the quick search are kept in members, as followList() connects them. The
    // others get the document when they are made and need nothing more from here.
    m_viewer = new RecordViewer(*this, m_window->previewView(), *table.viewport());
    m_quickSearch = new QuickSearch(*this, m_window->searchField());
    new ReferenceListCommands(*this, *m_list, table);
    new ReadAndRatingEdits(*this, table);
    new LibraryTrash(*this);
    CreateActionControllers(*this, table);
    new StatusLine(*this, *m_window);
}

void LibraryDocument::followList()
{
    const auto invalidateCommands = [] { CommandRouter::shared().invalidate(); };
    connect(m_list.get(), &ReferenceList::shownRecordsChanged, this, &LibraryDocument::shownRecordsDidChange);
    // Whether the shown records lie in the Trash is told by the viewed one, so the answer can
    // change with the selection and not just with the library's read-only state.
    const auto updateEditable = [this] { m_window->tableView().cells().setEditable(!IsTableViewReadOnly()); };
    connect(m_list.get(), &ReferenceList::selectionChanged, this, updateEditable);
    messages().Listen<LibraryReadOnlyChanged>(this, [this, updateEditable](LibraryReadOnlyChanged&) {
        updateEditable();
        m_window->tableView().viewport()->update(); // The selected row draws its stars for editing or not.
    });
    // Qt calls slots in the order of their connection: the cells are set for editing before the
    // commands are invalidated and before outside listeners hear of the new selection.
    connect(m_list.get(), &ReferenceList::selectionChanged, this, invalidateCommands);
    connect(m_list.get(), &ReferenceList::selectionChanged, this, &ILibraryWindow::selectionChanged);
    connect(m_list.get(), &ReferenceList::viewedRecordWasChanged, this, invalidateCommands);
    connect(m_list.get(), &ReferenceList::viewedRecordWasChanged, m_viewer, &RecordViewer::refreshPreview);
    connect(m_quickSearch, &QuickSearch::highlightChanged, this, &LibraryDocument::enableSearchHighlight);
    const auto showSorting = [this] {
        if (m_list->isSortingAside()) {
            messages().Send(StatusProgress{.text = wLocalString("IDS_SORTING_ASIDE")});
        } else {
            messages().Send(StatusProgress{.step = StatusProgress::Step::End});
            m_viewer->followOncePainted();
        }
    };
    connect(m_list.get(), &ReferenceList::sortingAsideChanged, this, showSorting);
    if (m_list->isSortingAside()) // It began as the window was made.
        showSorting();
    // Both are called once by hand, for the state that the list had before anything was connected
    // to it.
    updateEditable();
    shownRecordsDidChange();
}

void LibraryDocument::listenToMessages()
{
    messages().Listen<DisplayGroup>(this, [this](const DisplayGroup& request) {
        // The search ends before the group is displayed, so that the request has the last word on
        // what is shown. A request for the same row leaves a running search alone.
        if (request.selection != RecordSelection::SameRow)
            m_quickSearch->end();
        m_list->displayGroup(request);
    });
    messages().Listen<DisplayModeChanged>(this, std::bind_front(&LibraryDocument::onChangeMode, this));
    // This bus is the application's and outlasts the window, hence the explicit Disconnect in
    // close().
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, std::bind_front(&LibraryDocument::onPrefsChange, this));
}

void LibraryDocument::shownRecordsDidChange()
{
    QMLibraryView& table = m_window->tableView();
    // Only a writable library in its own view, showing all references, gets the text for a new
    // library. An empty group, a read-only library or another mode gets the plain one. The text is
    // set even while there are rows.
    const bool isNewLibrary = showingAllReferences() && m_controller.isOwnView() && !IsReadOnly();
    table.setPlaceholderText(qLocalString(isNewLibrary ? "IDS_EMPTY_LIBRARY" : "IDS_EMPTY_LIST"));
    emit shownRecordsChanged();
}

void LibraryDocument::onChangeMode(const DisplayModeChanged& change)
{
    // The controller changes first, because the list and the title read the database and the mode
    // from it. The signal goes out last, when listeners find everything in step.
    m_controller.changeMode(change.mode, change.database);
    m_list->followDatabase();
    retitle();
    CommandRouter::shared().invalidate();
    emit displayModeChanged();
}

void LibraryDocument::retitle()
{
    // Online, the title is fixed and doesn't depend on which other libraries are open.
    m_window->setWindowTitle(displayMode() == DisplayMode::Online
                                 ? qLocalString("IDS_MODE_ONLINE_TITLE")
                                 : QMDocumentController::shared().distinctName(*this));
}

void LibraryDocument::onPrefsChange(const PreferencesChanged& change)
{
    QMLibraryView& table = m_window->tableView();
    if (change.has(PreferencePanel::DisplayFonts))
        table.setFont(libraryListFont());
    if (change.has(PreferencePanel::ReferenceTypes) || change.has(PreferencePanel::Sorting))
        m_list->sortRecordList(SortSpec(m_list->sortSpec()));
    // These two cost next to nothing, and most panels have a say in them.
    table.header().displayColumns();
    m_viewer->refreshPreview();
}

void LibraryDocument::enableSearchHighlight(const QStringList& terms, Field field)
{
    // Table, preview and open editors get the same terms, so that they mark the same matches. The
    // preview takes no field; the other two can limit the marking to one.
    m_window->tableView().cells().enableSearchHighlight(terms, field);
    m_window->tableView().viewport()->update();
    m_window->previewView().enableSearchHighlight(terms);
    if (auto* editors = providers().find<IReferenceEditors>())
        editors->enableSearchHighlight(terms, field);
}
