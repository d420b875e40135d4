/*
 * Routes requests to open, create and close libraries, and keeps the open ones in one list ordered
 * front to back. A request first looks for a library that is already open, by path and then by
 * file identity; otherwise an opener or the factory makes one, and adopt takes ownership, enters
 * it in the list and announces it. Closing goes the other way: the library is asked, leaves the
 * list, is told, and is deleted once the event loop runs again. Window events reach the same paths
 * through the event filter, so the list follows what the user activates and closes.
 */
#include "desktop/shell/documents/QMDocumentController.h"

#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"

#include <QDir>
#include <QPointer>

namespace {

QMDocumentController* sharedController = nullptr;

bool isLibrary(FileKind kind)
{
    return kind == FileKind::Library || kind == FileKind::LibraryPackage;
}

// The one path by which a library is known, however it was named.
CPath documentPath(const CPath& path)
{
    // A library file inside a package becomes the package's folder, so Refs.qmkp and
    // Refs.qmkp/Refs.qmk count as one document when that file is the package's first.
    return PackageOrFileOf(path.canonical());
}

bool usesDatabase(const ILibraryWindow& library, OVServices::DatabaseKey key)
{
    // Either database may be null. The Trash is a secondary database with a key of its own, so it
    // is compared apart from its library.
    for (const auto& database : {library.getUserDatabase(), library.getDatabase()}) {
        CBasePtr<OVServices::IDatabase> trash;
        if (database && (database->GetKey() == key ||
                         (database->GetSecondaryDatabase(trash) == Status::Ok && trash->GetKey() == key)))
            return true;
    }
    return false;
}

} // namespace

QMDocumentController& QMDocumentController::shared()
{
    Q_ASSERT(sharedController);
    return *sharedController;
}

QMDocumentController::QMDocumentController()
{
    sharedController = this;
}

QMDocumentController::~QMDocumentController()
{
    // Closing only schedules the windows for deletion, so they are still our children and are
    // deleted on the next line. QObject's own destructor would do it too late, with the list
    // already gone. The child list is copied because it shrinks as each child dies.
    closeAllDocuments();
    qDeleteAll(QObjectList(children())); // While they can still reach us.
    sharedController = nullptr;
}

bool QMDocumentController::canOpen(FileKind kind) const
{
    // A library needs no opener of its own as long as there is a factory; other kinds always need
    // one.
    return m_openers.contains(kind) || (isLibrary(kind) && canOpenLibraries());
}

CPath QMDocumentController::runModalOpenPanel() const
{
    FilePanel::Type libraries{wLocalString("Quillmark Libraries"), {L"qmk", L"qmkp"}};
    if (canOpen(FileKind::CompressedLibrary))
        libraries.extensions.push_back(L"qmkx");
    const auto chosen = PresentFilePanel({.title = wLocalString("Select a Reference Library"),
                                          .purpose = "OpenLibrary",
                                          .types = {libraries}});
    return chosen ? chosen.path() : CPath();
}

ILibraryWindow* QMDocumentController::openDocumentWithContentsOfFile(const CPath& path)
{
    if (!path.exists())
        FinishStoppedReplacement(path); // It may be a library that is on its way back.
    // Read only now, since the kind depends on what is on disk and the call above may have put a
    // package's folder back.
    const FileKind kind = KindOfFile(path);
    if (!path.exists() || !canOpen(kind)) {
        PresentError(
            wLocalString(path.exists() ? "IDS_OPEN_UNKNOWN_KIND" : "IDS_OPEN_NOT_FOUND", path.wide()));
        return nullptr;
    }
    // A kind without an opener can only be a library here, as canOpen has let it through. One that
    // is open already skips its opener, so that no conversion runs on it again.
    if (!m_openers.contains(kind) || documentForFileName(path))
        return openLibrary(path);

    ILibraryWindow* library = nullptr;
    // If the opener throws, the failure is reported and the answer stays null.
    RunReportingFailures([&] { library = m_openers[kind](isLibrary(kind) ? documentPath(path) : path); });
    return library;
}

ILibraryWindow* QMDocumentController::openLibrary(const CPath& path)
{
    if (ILibraryWindow* open = documentForFileName(path)) {
        // Does nothing for a library that has been shown before; a hidden one appears here.
        show(*open);
        // Opened again, the library shows its own references, where the online mode shows the temporary
        // library's under that library's name.
        if (auto* groups = open->providers().find<ILibraryGroups>();
            groups && groups->getMode() == DisplayMode::Online)
            groups->changeMode(DisplayMode::Local);
        moveToFront(*open);
        BringToFront(open->window());
        return open;
    }
    return openNew(path, true);
}

ILibraryWindow* QMDocumentController::openHiddenLibrary(const CPath& path)
{
    if (ILibraryWindow* open = documentForFileName(path))
        return open;
    return openNew(path, false);
}

ILibraryWindow* QMDocumentController::openNew(const CPath& path, bool shown)
{
    // Both callers have found no open library at this path, so what is left to rule out is a file
    // that moved here after it was opened.
    const CPath document = documentPath(path);
    // Its window can store nothing more, and holds the file, which another would find locked.
    if (const Document* moved = documentOfFile(document, false)) {
        PresentError(wLocalString("IDS_LIBRARY_OPEN_BEFORE_MOVE",
                                  document.copy_unicode_item(CPath::item_name),
                                  moved->library->displayName().toStdWString()));
        return nullptr;
    }
    FinishStoppedReplacement(document);
    std::unique_ptr<ILibraryWindow> library;
    // Without a factory the answer is null and the user is told nothing.
    if (m_factory)
        RunReportingFailures([&] { library = m_factory(document); });
    return library ? adopt(std::move(library), document, shown) : nullptr;
}

ILibraryWindow* QMDocumentController::newDocument(const CPath& path, Replacing replacing)
{
    // Closes the database once it is made, because openLibrary opens it afresh below. The messages
    // name the path that was asked for, not the one this is handed.
    const auto create = [&path](const CPath& library) {
        CBasePtr<OVServices::IDatabase> database;
        Status status = GetDatabaseService()->CreateDatabase(library.utf8(), database);
        if (status == Status::Ok)
            status = database->Close();
        // A folder that can't be written is told as where the library's staging folder can't be made.
        if (status == Status::FileAccessDenied || status == Status::WritePermission)
            ReportCreateFailure(path);
        else if (status != Status::Ok)
            PresentError(wLocalString("IDS_LIBRARY_CREATION_FAILED", path.wide()) + L"\n\n" +
                         OVServices::StatusMessage(status));
        return status == Status::Ok;
    };
    // As the new-library panel tells it, for a name that another program chose.
    const bool fits = NewLibraryPanel::hasRoomFor(path);
    if (!fits)
        PresentError(wLocalString("IDS_LIBRARY_NAME_TOO_LONG"));
    // A name that doesn't fit creates nothing, but still goes through the clean-up of the
    // package's folder below.
    const bool created =
        fits && (replacing == Replacing::Agreed ? MakeLibraryInPlace(path, create) : create(path));
    // The new-library panel has made the folder of a package for it, which is left only when empty.
    if (const CPath folder = path.get_item(CPath::item_parent);
        !created && KindOfFile(folder) == FileKind::LibraryPackage)
        QDir().rmdir(folder.qstring());
    return created ? openLibrary(path) : nullptr;
}

bool QMDocumentController::closeDocument(ILibraryWindow& library)
{
    // The library may call this long after we have returned, when its window may be gone; the
    // QPointer is null by then.
    const auto again = [this, later = QPointer(&library)] {
        if (later)
            RunReportingFailures([&] { (void)closeDocument(*later); });
    };
    // Nobody has been asked yet, so there is no closeAsked to send, and no later attempt is
    // arranged.
    if (CommandRouter::shared().isHeldBack())
        return false;
    const bool agreed = library.canCloseLibraryDocument(again);
    if (agreed)
        close(library);
    // Sent whatever the answer was. A library that has just closed is no longer in the list, so it
    // gets LibraryClosing but not this.
    closeAsked();
    return agreed;
}

bool QMDocumentController::canCloseLibraryDocuments(const std::function<void()>& askAgain)
{
    // Stops at the first refusal, so the libraries behind it aren't asked. Nothing closes here,
    // even when all agree.
    const bool agreed = std::ranges::all_of(libraryDocuments(), [&](ILibraryWindow* library) {
        return library->canCloseLibraryDocument(askAgain);
    });
    closeAsked();
    return agreed;
}

void QMDocumentController::closeAsked()
{
    // Goes through a copy of the list, which a listener may change by opening or closing a
    // library.
    for (ILibraryWindow* library : libraryDocuments()) {
        LibraryCloseAsked over;
        library->messages().Send(over);
    }
}

// Ends because close takes the library out of the list before it does anything else.
void QMDocumentController::closeAllDocuments()
{
    // From the back, so that the front library is the most recent one.
    while (!m_documents.empty())
        close(*m_documents.back().library);
}

void QMDocumentController::storeUnsavedWork(bool ending)
{
    // Each library is guarded by itself, so that a failure in one doesn't keep the others from
    // storing their work.
    for (ILibraryWindow* library : libraryDocuments())
        RunReportingFailures([&] { library->messages().Send(StoreUnsavedWork{.ending = ending}); });
}

std::vector<ILibraryWindow*> QMDocumentController::libraryDocuments() const
{
    std::vector<ILibraryWindow*> libraries;
    for (const Document& document : m_documents)
        libraries.push_back(document.library);
    return libraries;
}

// Hidden libraries join at the back, so the front one is hidden only when no shown library is
// open.
ILibraryWindow* QMDocumentController::frontDocument() const
{
    return m_documents.empty() ? nullptr : m_documents.front().library;
}

CPath QMDocumentController::pathOf(const ILibraryWindow& library) const
{
    const auto found = std::ranges::find(m_documents, &library, &Document::library);
    return found == m_documents.end() ? CPath() : found->path;
}

QString QMDocumentController::distinctName(const ILibraryWindow& library) const
{
    const QString name = library.displayName();
    // With two open libraries both displayed as "Refs", each is named by its path; once one
    // closes, the other is "Refs" again. A library that isn't open has no path and keeps its name.
    const bool shared = std::ranges::any_of(m_documents, [&](const Document& document) {
        return document.library != &library && document.library->displayName() == name;
    });
    return shared && !pathOf(library).empty() ? pathOf(library).qstring() : name;
}

ILibraryWindow* QMDocumentController::documentForFileName(const CPath& path) const
{
    const auto found = std::ranges::find(m_documents, documentPath(path), &Document::path);
    if (found != m_documents.end())
        return found->library;
    // The path may be another name for an open file, such as a hard link, which only the file's
    // identity reveals.
    const Document* linked = documentOfFile(documentPath(path), true);
    return linked ? linked->library : nullptr;
}

const QMDocumentController::Document* QMDocumentController::documentOfFile(const CPath& path,
                                                                           bool inPlace) const
{
    // Empty when the file can't be identified. The test of `file` below matters then, as two empty
    // optionals compare equal and would match a library that has no identity either.
    const auto file = FileIdentity::Of(path.native());
    // Say a library opened as A.qmk is renamed B.qmk. Asked about B, its stored identity matches,
    // but A.qmk no longer leads to that file, so it is found with `inPlace` false and not with
    // true. Had B been a hard link beside A, it would be the other way round.
    const auto found = std::ranges::find_if(m_documents, [&](const Document& document) {
        return file && document.file == file && (FileIdentity::Of(document.path.native()) == file) == inPlace;
    });
    return found == m_documents.end() ? nullptr : &*found;
}

ILibraryWindow* QMDocumentController::documentForDatabase(OVServices::DatabaseKey database) const
{
    const auto found = std::ranges::find_if(
        m_documents, [&](const Document& document) { return usesDatabase(*document.library, database); });
    return found == m_documents.end() ? nullptr : found->library;
}

bool QMDocumentController::eventFilter(QObject* watched, QEvent* event)
{
    // False passes the event on to the window.
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::Close)
        return false;
    const auto found = std::ranges::find_if(
        m_documents, [&](const Document& document) { return document.library->window() == watched; });
    if (found == m_documents.end())
        return false;
    if (event->type() == QEvent::WindowActivate) {
        moveToFront(*found->library);
        return false;
    }
    bool closed = false;
    // The pointer is copied out because closing changes the list and invalidates `found`. If
    // asking throws, `closed` stays false and the window stays open.
    RunReportingFailures([&, library = found->library] { closed = closeDocument(*library); });
    event->setAccepted(closed);
    // The close event stops here, so the window doesn't handle it a second time; its accepted flag
    // carries the answer to Qt.
    return true;
}

ILibraryWindow* QMDocumentController::adopt(std::unique_ptr<ILibraryWindow> library, const CPath& path,
                                            bool shown)
{
    // Parented before the unique_ptr lets go, so that the window has an owner throughout.
    library->setParent(this);
    ILibraryWindow* adopted = library.release();
    // Listed before any signal goes out, so that receivers can already look the library up. It is
    // entered as not shown, whatever `shown` says, because show() skips one that is marked as
    // shown.
    m_documents.insert(shown ? m_documents.begin() : m_documents.end(),
                       {adopted, path, false, FileIdentity::Of(path.native())});
    CommandTarget::of(adopted->window()).setNext(adopted);
    adopted->window()->installEventFilter(this);

    emit libraryCreated(*adopted);
    if (shown)
        show(*adopted);
    adopted->messages().Send(LibraryOpened{});
    emit libraryOpened(path);
    // Sent for a hidden library too, so a receiver can't take it as proof that another library is
    // now in front.
    emit frontLibraryChanged();
    return adopted;
}

void QMDocumentController::show(ILibraryWindow& library)
{
    const auto found = std::ranges::find(m_documents, &library, &Document::library);
    if (found == m_documents.end() || found->shown)
        return;
    // Set before the window shows, so that a call arriving meanwhile returns at once.
    found->shown = true;
    RunReportingFailures([&] { library.show(); });
}

void QMDocumentController::moveToFront(const ILibraryWindow& library)
{
    const auto found = std::ranges::find(m_documents, &library, &Document::library);
    if (found == m_documents.begin())
        return;
    // The library must be in the list, as `found + 1` needs an element. The others keep their
    // order: with A, B, C open, activating C gives C, A, B.
    std::rotate(m_documents.begin(), found, found + 1);
    emit frontLibraryChanged();
}

void QMDocumentController::close(ILibraryWindow& library)
{
    const auto found = std::ranges::find(m_documents, &library, &Document::library);
    if (found == m_documents.end()) // It closed while the user was being asked.
        return;
    // Copied, since erasing the entry destroys the path that libraryClosed still needs.
    const CPath path = found->path;
    // Out of the list before anyone is told, so that lookups no longer find it and a second close
    // of the same library returns above.
    m_documents.erase(found);

    library.messages().Send(LibraryClosing{});
    RunReportingFailures([&] { library.close(); });
    // Hidden at once, even when its close failed, because deleteLater keeps the window alive until
    // control is back in the event loop. A caller such as eventFilter may still be working on an
    // event of that window.
    library.window()->hide();
    library.deleteLater();
    emit libraryClosed(path);
    emit frontLibraryChanged();
}
