#include "engine/store/Library.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/api/Database.h"
#include "engine/store/files/FilesInDoubt.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/records/RecordsAside.h"
#include "engine/store/sql/LibraryFile.h"
#include "engine/store/sql/LogWriteOut.h"
#include "engine/store/sql/Schema.h"
#include "engine/store/upkeep/LibraryFiles.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"

#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <thread>

using namespace OVServices;

namespace Engine {

namespace {

constexpr std::chrono::seconds kCheckpointPause{1};
// The longest that a change waits for the checkpoint to let go of the file.
constexpr std::chrono::seconds kOwnCheckpointWait{60};
// A log that passes this is put into the file without a pause, and at once after the commit that passed it.
constexpr qint64 kLogWithoutPause = 64 << 20;
// Between changes, a checkpoint for every few tens of megabytes: each waits for the disk three times, and the
// changes wait for it.
constexpr qint64 kLogBetweenChanges = 48 << 20;
// A log that a close would take longer to put into the file, or to remove, than a window should wait: at a
// million references, removing the log took the window 177 ms by itself.
constexpr std::int64_t kLogClosedAside = 16 << 20;

// What only lays out a window can be had again, and changes as the window closes: its commit waits for no
// flush of the disk, and closing the library, which puts the log into the file, flushes it.
constexpr DatabaseProperty kWindowLayout[] = {
    DatabaseProperty::WindowFrame,     DatabaseProperty::ReferenceWindowFrame,
    DatabaseProperty::GroupsPaneOpen,  DatabaseProperty::GroupsPaneWidth,
    DatabaseProperty::DisplayMode,     DatabaseProperty::LayoutConfiguration,
    DatabaseProperty::LayoutSizes,     DatabaseProperty::ReferenceWindowLayout,
    DatabaseProperty::SearchPanelOpen,
    DatabaseProperty::LibrarySort, // The list's order, which the window stores as it sorts and closes.
};

// Through a connection of its own, for a thread that the window doesn't wait for. Nothing, should the file
// have moved since the library's thread looked: the log would go into whatever file has the name now.
void putLogIntoFile(const CPath& path, const std::optional<FileIdentity>& opened)
{
    Connection sql(path, Connection::Mode::ReadWrite);
    if (FileIdentity::Of(path.native()) != opened)
        return;
    sql.execute("PRAGMA synchronous = NORMAL");
    bool whole = false;
    for (Rows checkpoint = sql.query("PRAGMA wal_checkpoint(PASSIVE)"); checkpoint.next();)
        whole = checkpoint.integer(0) == 0 && checkpoint.integer(1) == checkpoint.integer(2);
    if (!whole)
        return;
    // Whoever writes first into a log that is all in the file starts it again, cuts it down and waits for the
    // disk to have its new header, which takes long for a large log: a write that changes nothing does it
    // here, and then gives the log its room for the next change.
    const std::int64_t kept = LogToKeep(path);
    sql.execute("PRAGMA journal_size_limit = " + std::to_string(kept));
    const std::int64_t version = sql.integer("PRAGMA user_version").value_or(0);
    sql.execute("BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(version) + "; COMMIT");
    if (kept == 0)
        KeepRoomForLog(path);
}

// Neither is ever destroyed: a library may be let go of while the process ends.
std::vector<Library*>& openLibraries()
{
    static auto* const libraries = new std::vector<Library*>;
    return *libraries;
}

// The files of the libraries closed aside, by path, until each is closed: its log put into it, the lock let
// go.
struct ClosingFile {
    CPath path;
    std::shared_future<void> closed;
};

std::mutex& closingMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

std::vector<ClosingFile>& closingFiles()
{
    static auto* const files = new std::vector<ClosingFile>;
    return *files;
}

std::vector<LibraryExtension::Factory>& extensionFactories()
{
    static auto* const factories = new std::vector<LibraryExtension::Factory>;
    return *factories;
}

// The lowest bit tells the Trash from its library.
constexpr std::uint64_t kTrashBit = 1;

DatabaseKey keyOfPath(const CPath& path)
{
    const QByteArray hash = QCryptographicHash::hash(path.qstring().toUtf8(), QCryptographicHash::Sha1);
    return DatabaseKey{qFromBigEndian<quint64>(hash.data()) & ~kTrashBit};
}

void requireCurrentFormat(LibraryFile& file)
{
    using enum Quillmark::IDatabaseExtension::LibraryFormat;
    switch (FormatOf(file.sql())) {
    case Current: return;
    case Newer: Fail(Status::BadVersion);
    case Older: Fail(file.isReadOnly() ? Status::ConversionFailedReadOnly : Status::ConversionFailed);
    case Unknown: Fail(Status::DatabaseDamaged);
    }
}

} // namespace

void LibraryExtension::Add(Factory factory)
{
    extensionFactories().push_back(std::move(factory));
}

struct Library::Aside {
    struct Stored {
        std::vector<std::string> changedGroups;
        int logPages = 0;
    };
    std::shared_future<Stored> end;
    RecordChanges changes;
    std::vector<std::string> changedGroups;
    LostMembers lostMembers;
    std::shared_ptr<const PendingEdit> edit;
    std::function<void()> ended;

    // Else only groups' members change, which no group's stamp counts.
    bool changesRecords() const
    {
        return !changes.created.empty() || !changes.changed.empty() || !changes.deleted.empty();
    }
};

struct Library::Parts {
    Parts(Library& library, bool readOnly)
        : file(std::make_unique<LibraryFile>(library.path(), readOnly)),
          records(library),
          groups(library),
          sort(library),
          readsAside(library)
    {
    }

    std::unique_ptr<LibraryFile> file;
    RecordStore records;
    GroupStore groups;
    LibrarySort sort;
    SyncTracker sync;
    RecordsAside readsAside;
    std::vector<std::unique_ptr<LibraryExtension>> extensions;
};

Library::Library(const CPath& path)
    : m_path(path.canonical()),
      m_dataFolder(m_path),
      m_key(keyOfPath(m_path)),
      m_databases{std::make_unique<Database>(*this, Place::Library),
                  std::make_unique<Database>(*this, Place::Trash)}
{
}

Library::~Library()
{
    // Listeners may take and drop references while they hear of the closing.
    AddRef();
    (void)Guard([&] { close(); }); // Nobody is left to tell, and every change is stored already.
}

CBasePtr<Library> Library::Create(const CPath& path)
{
    AwaitClosing(); // One closing may be the file that the new one replaces.
    CBasePtr<Library> library;
    const auto write = [](const CPath& file) {
        Connection sql(file, Connection::Mode::Create);
        CreateSchema(sql);
    };
    CreateLibraryFiles(path, write, [&] { library = Open(path); });
    return library;
}

CBasePtr<Library> Library::Open(const CPath& path, OpenOptions options)
{
    Require(path.exists() && !path.is_directory(), Status::NotFound);
    const CBasePtr<Library> library = new Library(path);
    Require(!Find(library->m_key), Status::SharingViolation);
    AwaitClosing(library->m_path);
    if (!options.readOnly)
        FinishExpandedLibrary(library->path());
    auto undo = qScopeGuard([&] { library->m_readOnly = true; }); // So that closing writes nothing.
    library->open(options);
    undo.dismiss();
    return library;
}

void Library::open(OpenOptions options)
{
    m_parts = std::make_unique<Parts>(*this, options.readOnly);
    ++m_conflictFlaggings;
    ++m_writes;
    requireCurrentFormat(file());
    m_readOnly = file().isReadOnly();
    if (!m_dataFolder.path().is_directory()) {
        Require(options.rebuildDataFolder, Status::DataFolderMissing);
        Require(m_readOnly || CDir::create(m_dataFolder.path()), Status::CannotCreateDataFolder);
    }
    if (!m_readOnly) {
        file().prepareForWriting();
        // No other program writes the file meanwhile (FileLock), but the checkpoint may hold it as it starts
        // the log again, until the disk has the log's new header: seconds where other work keeps the disk
        // busy. A change, an import's among them, waits for it rather than failing as busy.
        file().sql().waitLongerWhile([this] { return isCheckpointing(); }, kOwnCheckpointWait);
    }

    if (Rows row = sql().query("SELECT id, change_count FROM library"); row.next()) {
        m_id = row.text(0);
        m_changeCount = row.integer(1);
    }
    Require(!m_id.empty(), Status::DatabaseDamaged);
    m_memberReadOnly = property(DatabaseProperty::SharedLibraryReadOnly) == "1";
    records().reload();
    groups().load();
    sort().load();
    m_hasSnapshot = !m_readOnly; // One may have been left by a crash, or copied with the folder.
    removeSnapshot();
    if (!m_readOnly) {
        m_dataFolder.removeAbandoned();
        FilesInDoubt::ReleaseAbandoned(*this);
    }

    std::vector<std::filesystem::path> companions = {m_dataFolder.path().native()};
    for (const CPath& companion : LibraryFile::CompanionsOf(m_path))
        companions.push_back(companion.native());
    m_openFiles = std::make_unique<OpenLibraryFiles>(m_path.native(), companions);
    openLibraries().push_back(this);
    for (const auto& factory : extensionFactories())
        m_parts->extensions.push_back(factory(*this));
    (void)Guard([&] { groups().countAhead(); }); // Only to save time.
    // The first commit into the log waits for the disk to have its header, even one that doesn't wait for
    // the disk: the first sort after an opening, which keeps its order, waited 136 to 318 ms for it on the
    // window's thread at a million. The first idle time has the pool start the log, as after a checkpoint.
    if (!m_readOnly) {
        m_checkpointDue = true;
        IdleService::instance().wake();
    }
}

std::vector<CBasePtr<Library>> Library::All()
{
    return {openLibraries().begin(), openLibraries().end()};
}

Library& Library::Of(IDatabase& database)
{
    auto* ours = dynamic_cast<Database*>(&database);
    Require(ours != nullptr, Status::NullParameter);
    return ours->library();
}

Library* Library::Find(DatabaseKey key)
{
    const auto found = std::ranges::find(
        openLibraries(), DatabaseKey{static_cast<std::uint64_t>(key) & ~kTrashBit}, &Library::m_key);
    return found == openLibraries().end() ? nullptr : *found;
}

Library* Library::Find(const CPath& path)
{
    return Find(keyOfPath(path.canonical()));
}

Library& Library::Holding(const RecordId& id)
{
    Library* library = Find(id.database);
    Require(library != nullptr, id ? Status::SourceDatabaseMissing : Status::NotFound);
    Require(library->placeOf(id) != Place::Nowhere, Status::NotFound);
    return *library;
}

IDatabase& Library::database(Place place)
{
    return *m_databases[place == Place::Trash];
}

DatabaseKey Library::keyOf(Place place) const
{
    return place == Place::Trash ? DatabaseKey{static_cast<std::uint64_t>(m_key) | kTrashBit} : m_key;
}

Place Library::placeOf(const RecordId& id) const
{
    const Place place = records().placeOf(id.number);
    return keyOf(place) == id.database ? place : Place::Nowhere;
}

bool Library::allIn(std::span<const RecordId> ids, Place place) const
{
    const DatabaseKey key = keyOf(place);
    const RecordStore& places = records();
    return std::ranges::all_of(
        ids, [&](const RecordId& id) { return id.database == key && places.placeOf(id.number) == place; });
}

Library::Parts& Library::parts() const
{
    Require(isOpen(), Status::DatabaseError);
    return *m_parts;
}

Connection& Library::sql() const
{
    return parts().file->sql();
}

LibraryFile& Library::file() const
{
    return *parts().file;
}

RecordStore& Library::records() const
{
    return parts().records;
}

RecordsAside& Library::readsAside() const
{
    return parts().readsAside;
}

void Library::readsAsideUntil(std::shared_future<void> end) const
{
    const std::scoped_lock lock(m_readsAsideMutex);
    std::erase_if(m_readsAside, [](const std::shared_future<void>& reading) {
        return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    m_readsAside.push_back(std::move(end));
}

void Library::awaitReadsAside() const
{
    std::vector<std::shared_future<void>> readings;
    {
        const std::scoped_lock lock(m_readsAsideMutex);
        readings.swap(m_readsAside);
    }
    for (const auto& reading : readings)
        reading.wait();
}

GroupStore& Library::groups() const
{
    return parts().groups;
}

LibrarySort& Library::sort() const
{
    return parts().sort;
}

SyncTracker& Library::sync() const
{
    return parts().sync;
}

std::span<const std::unique_ptr<LibraryExtension>> Library::extensions() const
{
    return parts().extensions;
}

std::optional<std::string> Library::property(DatabaseProperty property) const
{
    return sql().text("SELECT value FROM property WHERE id = ?", property);
}

void Library::setProperty(DatabaseProperty property, std::string_view value)
{
    requireWritable();
    if (this->property(property) == value)
        return;
    Transaction transaction(*this, std::ranges::count(kWindowLayout, property) > 0
                                       ? Transaction::Durability::Deferred
                                       : Transaction::Durability::Durable);
    sql().run("INSERT OR REPLACE INTO property VALUES (?, ?)", property, value);
    transaction.commit();
    if (property == DatabaseProperty::SharedLibraryReadOnly)
        m_memberReadOnly = value == "1";
}

void Library::addListener(CBasePtr<IDatabaseNotifyCallback> listener)
{
    if (listener && isOpen())
        m_listeners.push_back(std::move(listener));
}

void Library::notify(const std::function<void(IDatabaseNotifyCallback&)>& tell)
{
    const CBasePtr<Library> keepAlive = this;
    for (const auto& listener : std::vector(m_listeners)) {
        if (std::ranges::find(m_listeners, listener) != m_listeners.end())
            RunReportingFailures([&] { tell(*listener); });
    }
}

void Library::requireWritable(bool meanwhile) const
{
    Require(isOpen(), Status::DatabaseError);
    Require(!m_readOnly, Status::DatabaseReadOnly);
    Require(meanwhile || !m_busy, Status::DatabaseBusy);
    if (!file().isInPlace()) {
        // Nothing more goes into a log that whatever file now has the name would be read with. What it
        // holds goes into the file, where the caller would have written.
        if (!meanwhile)
            (void)Guard([&] { file().emptyLog(); });
        Fail(Status::LibraryMoved);
    }
}

void Library::requireChangeable(bool meanwhile) const
{
    requireWritable(meanwhile);
    Require(!m_memberReadOnly || sync().batchMode(), Status::DatabaseReadOnly);
}

void Library::setSyncDeferred(bool deferred)
{
    requireWritable();
    if (deferred ? m_syncDeferrals == 0 : m_syncDeferrals <= 1)
        sql().execute(deferred ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
    m_syncDeferrals = deferred ? m_syncDeferrals + 1 : std::max(m_syncDeferrals - 1, 0);
}

void Library::syncCommitted() const
{
    Require(isOpen(), Status::DatabaseError);
    MakeDurable(LibraryFile::LogOf(m_path));
}

std::int64_t Library::conflictCount(const std::function<std::int64_t()>& count) const
{
    // Taken before reading: a write that ends while the count is read leaves it out of date. A commit that
    // flags a conflict counts its flagging before its write, so that a count of none read before it is
    // never kept after it.
    const std::uint64_t writes = m_writes;
    const std::uint64_t flaggings = m_conflictFlaggings;
    {
        const std::scoped_lock lock(m_conflictsMutex);
        if (m_conflicts && (m_conflicts->writes == writes ||
                            (m_conflicts->count == 0 && m_conflicts->flaggings == flaggings)))
            return m_conflicts->count;
    }
    const std::int64_t counted = count();
    const std::scoped_lock lock(m_conflictsMutex);
    m_conflicts = ConflictCount{writes, flaggings, counted};
    return counted;
}

void Library::onCommitted(bool recordsChanged, bool deferred)
{
    ++m_writes;
    m_changeCount += recordsChanged;
    removeSnapshot();
    if (deferred || m_syncDeferrals > 0)
        m_lastDeferredCommit = std::chrono::steady_clock::now();
    if (!std::exchange(m_checkpointDue, true))
        IdleService::instance().wake();
    // Changes that come one after another, leaving no idle time, mustn't grow the log without end.
    if (file().logSize() >= kLogWithoutPause)
        checkpointIfDue();
}

bool Library::canChangeAside() const
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread() && !sync().batchMode();
}

void Library::changeAside(AsideWrite write, RecordChanges changes, std::vector<std::string> changedGroups,
                          std::int64_t nowMilliseconds, LostMembers lostMembers,
                          std::shared_ptr<const PendingEdit> edit, std::function<void()> ended)
{
    auto stored = std::make_shared<std::promise<Aside::Stored>>();
    const std::shared_future<Aside::Stored> before =
        m_asides.empty() ? std::shared_future<Aside::Stored>() : m_asides.back()->end;
    const auto aside =
        std::make_shared<Aside>(stored->get_future().share(), std::move(changes), std::move(changedGroups),
                                std::move(lostMembers), std::move(edit), std::move(ended));
    m_asides.push_back(aside);
    // The groups' stamps count it from now on, unless only groups' members change.
    const bool recordsChanged = aside->changesRecords();
    m_changeCount += recordsChanged;
    // As the checkpoint does, which it waits for, and which doesn't start meanwhile; after the change before
    // it.
    QThreadPool::globalInstance()->start([path = m_path, opened = file().identity(),
                                          checkpoint = m_checkpoint, before,
                                          lastNumber = records().lastNumber(), now = nowMilliseconds,
                                          write = std::move(write), stored, key = m_key, recordsChanged] {
        try {
            if (checkpoint.valid())
                checkpoint.wait();
            if (before.valid()) // Stored or not, it has ended on the file.
                before.wait();
            Aside::Stored result;
            // Closed before the change is told stored, which a close of the library may wait for: a
            // connection left open then would close after the library's, the last, and hold the file as it
            // put the log into it.
            {
                const std::unique_ptr<Connection> sql = LibraryFile::OpenWriter(path, opened);
                sql->run("BEGIN IMMEDIATE");
                {
                    // The commit waits then for the last of what the change put in the log only.
                    const LogWriteOut writeOut(path);
                    result.changedGroups = write(*sql, now);
                }
                if (recordsChanged)
                    sql->run("UPDATE library SET change_count = change_count + 1, last_number = ?",
                             lastNumber);
                sql->run("COMMIT"); // Else closing the connection rolls the change back.
                result.logPages = sql->logPages();
            }
            stored->set_value(std::move(result));
        } catch (...) {
            stored->set_exception(std::current_exception());
        }
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [key] {
                    // The library may have closed meanwhile, or ended the change for another that waited for
                    // it.
                    if (Library* library = Find(key))
                        library->endStoredAsides();
                },
                Qt::QueuedConnection);
    });
    // A listener's change waits for it, and ends it.
    if (recordsChanged) {
        sort().noteChanges(aside->changes, aside->edit ? &aside->edit->fields() : nullptr);
        notify([&](IDatabaseNotifyCallback& listener) { listener.OnRecordsChanged(aside->changes); });
    }
    for (const std::string& id : aside->changedGroups)
        notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupChanged(id); });
}

bool Library::mayGoAfterAside() const
{
    return m_asides.size() < kMostAside &&
           std::ranges::all_of(m_asides, [](const auto& aside) { return aside->edit != nullptr; });
}

void Library::awaitChangeAside(IProgress* progress)
{
    // Serving the window may end them meanwhile, or add another.
    while (progress && !m_asides.empty()) {
        const std::shared_ptr<const Aside> last = m_asides.back();
        while (last->end.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            (void)progress->CheckProgress();
        if (m_asides.empty() || m_asides.back() == last)
            break;
    }
    while (!m_asides.empty())
        endAside();
}

void Library::endStoredAsides()
{
    while (!m_asides.empty() &&
           m_asides.front()->end.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        endAside();
}

void Library::endAside()
{
    const std::shared_ptr<Aside> aside = m_asides.front();
    m_asides.pop_front();
    Aside::Stored stored;
    const Status status = Guard([&] { stored = aside->end.get(); });
    records().endPendingEdit(aside->edit.get());
    if (aside->ended)
        (void)Guard(aside->ended);
    if (status == Status::Ok) {
        file().noteLog(stored.logPages);
        onCommitted(false, false);
        for (const std::string& id : stored.changedGroups) {
            if (std::ranges::find(aside->changedGroups, id) == aside->changedGroups.end())
                notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupChanged(id); });
        }
        return;
    }
    // Nothing of it was stored.
    std::vector<std::string> givenBack;
    (void)Guard([&] {
        records().reload();
        groups().forgetPlainMembers();
        // Those after it count from now on, as they did.
        m_changeCount =
            sql().integer("SELECT change_count FROM library").value_or(m_changeCount) +
            std::ranges::count_if(m_asides, [](const auto& after) { return after->changesRecords(); });
        const CBasePtr<RecordList> none = CreateInstance<RecordList>();
        for (const auto& [id, lost] : aside->lostMembers) {
            const auto group = groups().entries().find(id);
            if (group == groups().entries().end() || !group->second->members)
                continue;
            groups().changeMembers(*group->second, *none, *lost);
            givenBack.push_back(id);
        }
    });
    if (aside->changesRecords()) {
        RecordChanges undone;
        undone.changed = aside->changes.changed;
        undone.deleted = aside->changes.created;
        undone.created = aside->changes.deleted;
        sort().noteChanges(undone);
        notify([&](IDatabaseNotifyCallback& listener) { listener.OnRecordsChanged(undone); });
    }
    for (const std::vector<std::string>* ids : {&aside->changedGroups, &givenBack}) {
        for (const std::string& id : *ids)
            notify([&](IDatabaseNotifyCallback& listener) { listener.OnGroupChanged(id); });
    }
    ReportOnError(status);
}

void Library::keepSortIfDue()
{
    if (m_readOnly || m_busy || isChangingAside() || !sort().isSaveDue())
        return;
    // On a full disk, or in a file that has moved, it is saved again as the library closes.
    (void)Guard([&] {
        Transaction transaction(*this, Transaction::Durability::Deferred);
        sort().save(transaction);
        transaction.commit();
    });
}

void Library::checkpointIfDue()
{
    // Not as it closes, after its last commit: the file's own close puts the log into it, while its lock
    // keeps other openings out. One started on the pool then would go on with the lock let go, and hold the
    // file, through SQLite's checkpoint as its connection closed last, from the next opening, which gives up
    // after 2 s.
    if (m_closing || m_busy || isChangingAside() || !m_checkpointDue || isCheckpointing() ||
        m_checkpointsHeld > 0)
        return;
    // A log emptied by a checkpoint starts again at the next commit, which then waits for the disk: while
    // changes that mustn't wait for it come one after another, the checkpoint waits for a pause.
    const auto quiet = m_lastDeferredCommit + kCheckpointPause - std::chrono::steady_clock::now();
    if (quiet > std::chrono::steady_clock::duration::zero() && file().logSize() < kLogWithoutPause) {
        if (QCoreApplication::instance() && !std::exchange(m_checkpointWaits, true))
            QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(quiet),
                               QCoreApplication::instance(), [key = m_key] {
                                   // The library may have closed meanwhile.
                                   if (Library* library = Find(key))
                                       library->m_checkpointWaits = false;
                                   IdleService::instance().wake();
                               });
        return;
    }
    m_checkpointDue = false;
    startCheckpoint();
}

void Library::startCheckpoint()
{
    file().forgetLog();
    if (!file().isInPlace()) // A connection of its own would open whatever file now has the name.
        return (void)Guard([&] { file().emptyLog(); });
    // On a thread of the pool, through a connection of its own, so that the window doesn't wait for the disk.
    // What fails is tried again after the next change.
    auto done = std::make_shared<std::promise<void>>();
    m_checkpoint = done->get_future();
    QThreadPool::globalInstance()->start([path = m_path, opened = file().identity(), done] {
        (void)Guard([&] { putLogIntoFile(path, opened); });
        done->set_value();
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { IdleService::instance().wake(); }, Qt::QueuedConnection);
    });
}

std::shared_future<void> Library::checkpointWhileUnchanged()
{
    if (!m_closing && !m_busy && !isChangingAside() && !isCheckpointing() &&
        file().logSize() >= kLogBetweenChanges)
        startCheckpoint();
    return isCheckpointing() ? m_checkpoint : std::shared_future<void>();
}

void Library::holdCheckpoints(bool held)
{
    m_checkpointsHeld += held ? 1 : -1;
    if (m_checkpointsHeld == 0 && m_checkpointDue)
        IdleService::instance().wake();
}

bool Library::isCheckpointing() const
{
    return m_checkpoint.valid() &&
           m_checkpoint.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void Library::waitForCheckpoint()
{
    if (m_checkpoint.valid())
        m_checkpoint.wait();
}

void Library::removeSnapshot()
{
    if (std::exchange(m_hasSnapshot, false))
        CFileUtils::remove(m_dataFolder.snapshot());
}

void Library::saveComputedLists()
{
    Transaction transaction(*this);
    groups().saveComputedMembers(transaction);
    sort().save(transaction);
    transaction.commit();
}

void Library::flush()
{
    requireWritable();
    saveComputedLists();
    waitForCheckpoint();
    if (std::exchange(m_checkpointDue, false))
        file().checkpoint();
    Require(m_dataFolder.path().is_directory(), Status::DataFolderMissing); // A copy would have no files.
    LibraryFile::Create(m_dataFolder.snapshot(), [&](const CPath& staged) { file().copyTo(staged); });
    m_hasSnapshot = true;
}

void Library::AwaitClosing(const CPath& path)
{
    std::vector<std::shared_future<void>> awaited;
    {
        const std::scoped_lock lock(closingMutex());
        std::erase_if(closingFiles(), [](const ClosingFile& file) {
            return file.closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        for (const ClosingFile& file : closingFiles()) {
            if (path.empty() || file.path == path)
                awaited.push_back(file.closed);
        }
    }
    for (const std::shared_future<void>& closed : awaited)
        closed.wait();
}

void Library::close(bool aside)
{
    if (!isOpen() || m_closing)
        return;
    awaitChangeAside();
    Require(!m_busy, Status::DatabaseBusy);
    m_closing = true;
    // Its readers are told what was read for them, and the user, of what was found damaged last: the notice
    // would find the library gone.
    (void)Guard([&] { readsAside().finish(); });
    sort().stopAside();
    StopSearchesAside(*this);
    awaitReadsAside();
    tellDamaged();
    // A window that closes waits for no disk where the file's close would: the file, whose changes are all
    // stored, closes on a thread of its own once the checkpoint under way has ended, SQLite's own checkpoint
    // and the log's removal with it. A small one closes at once.
    const bool handOver =
        aside && !m_readOnly && file().isInPlace() &&
        (isCheckpointing() || CFileUtils::size(LibraryFile::LogOf(m_path)).value_or(0) >= kLogClosedAside);
    if (!handOver)
        waitForCheckpoint();
    const bool moved = !m_readOnly && !file().isInPlace();
    if (moved)
        (void)Guard([&] { file().emptyLog(); }); // SQLite plays no log into a file that has moved.
    if (!m_readOnly) {
        (void)Guard([&] { saveComputedLists(); }); // On a full disk they are computed again next time.
        removeSnapshot();
    }
    std::erase(openLibraries(), this);
    std::unique_ptr<OpenLibraryFiles> openFiles = std::move(m_openFiles);
    m_parts->extensions.clear();
    std::unique_ptr<LibraryFile> libraryFile = std::move(m_parts->file);
    m_parts.reset();
    if (handOver)
        closeAside(std::move(libraryFile), std::move(openFiles));
    libraryFile.reset();
    openFiles.reset();
    if (moved && !m_path.exists())
        LibraryFile::RemoveCompanions(m_path); // SQLite's, under a name that no file has now.
    notify([](IDatabaseNotifyCallback& listener) { listener.OnDatabaseClosed(); });
    m_listeners.clear();
}

// Until it has, the next opening of the library, the making of any library and the end of the application
// wait for it (`AwaitClosing`); a kill meanwhile leaves the log beside the file, which SQLite plays into it
// at the next opening.
void Library::closeAside(std::unique_ptr<LibraryFile> file, std::unique_ptr<OpenLibraryFiles> openFiles)
{
    auto closed = std::make_shared<std::promise<void>>();
    {
        const std::scoped_lock lock(closingMutex());
        closingFiles().push_back({m_path, closed->get_future().share()});
    }
    std::thread([file = std::move(file), openFiles = std::move(openFiles), checkpoint = m_checkpoint,
                 closed]() mutable {
        if (checkpoint.valid())
            checkpoint.wait();
        (void)Guard([&] { file.reset(); });
        openFiles.reset();
        closed->set_value();
    }).detach();
}

namespace {

// The damaged records named, ten at most: a disk that failed may have taken thousands.
std::wstring damagedText(std::vector<int> numbers, const std::wstring& library)
{
    if (numbers.size() == 1)
        return wLocalString("IDS_ENGINE_RECORD_DAMAGED", std::to_wstring(numbers.front()), library);
    std::ranges::sort(numbers);
    constexpr std::ptrdiff_t kMostNamed = 10;
    const std::ptrdiff_t named = std::min(std::ssize(numbers), kMostNamed);
    std::wstring list;
    for (std::ptrdiff_t i = 0; i < named; ++i)
        list += (i == 0 ? L"" : L", ") + std::to_wstring(numbers[i]);
    const std::wstring count = countText(std::ssize(numbers));
    if (named == std::ssize(numbers))
        return wLocalString("IDS_ENGINE_RECORDS_DAMAGED", count, library, list);
    return wLocalString("IDS_ENGINE_MORE_RECORDS_DAMAGED", count, library, list,
                        countText(std::ssize(numbers) - named));
}

// The Trash's list doesn't show them either: emptying it is the one way to be rid of them there.
std::wstring trashText(std::size_t damaged, std::size_t inTrash)
{
    if (inTrash == 0)
        return {};
    return L" " + wLocalString(damaged == 1         ? "IDS_ENGINE_DAMAGED_IN_TRASH"
                               : inTrash == damaged ? "IDS_ENGINE_ALL_DAMAGED_IN_TRASH"
                                                    : "IDS_ENGINE_SOME_DAMAGED_IN_TRASH");
}

} // namespace

void Library::noteDamaged(int number)
{
    {
        const std::scoped_lock lock(m_damagedMutex);
        if (!m_damaged.insert(number).second)
            return;
        m_damagedUntold.push_back(number);
        if (m_damagedUntold.size() > 1)
            return; // The notice is on its way.
    }
    // Not while the reading goes on: a list may be drawing its rows. What the reading finds meanwhile goes in
    // the same notice, so that the user is told once and the lists are shown again once, however many it
    // finds. A library that closes first tells the user as it closes.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key = m_key] {
                if (Library* library = Find(key))
                    library->tellDamaged();
            },
            Qt::QueuedConnection);
    else
        tellDamaged();
}

void Library::tellDamaged()
{
    std::vector<int> numbers;
    {
        const std::scoped_lock lock(m_damagedMutex);
        numbers.swap(m_damagedUntold);
    }
    if (numbers.empty())
        return;
    const auto inTrash = static_cast<std::size_t>(std::ranges::count_if(
        numbers, [&](int number) { return records().placeOf(number) == Place::Trash; }));
    const std::wstring text =
        damagedText(numbers, m_path.copy_unicode_item(CPath::item_name)) + trashText(numbers.size(), inTrash);
    // Under no status's code, which those who deal with a failure of their own withdraw.
    const auto tell = [text] { FailureReporter::shared().reportFailure(int(Status::Ok), text); };
    // Closed on another thread, the library tells the user from the main one.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        QMetaObject::invokeMethod(QCoreApplication::instance(), tell, Qt::QueuedConnection);
    else
        tell();
    if (m_closing)
        return; // The listeners hear that it closes.
    RecordChanges changes;
    for (const int number : numbers)
        changes.damaged.push_back(idOf(number, records().placeOf(number)));
    notify([&](IDatabaseNotifyCallback& listener) { listener.OnRecordsChanged(changes); });
}

bool Library::isDamaged(int number) const
{
    const std::scoped_lock lock(m_damagedMutex);
    return m_damaged.contains(number);
}

void Library::leaveOutDamaged(std::vector<int>& numbers) const
{
    const std::scoped_lock lock(m_damagedMutex);
    if (!m_damaged.empty())
        std::erase_if(numbers, [&](int number) { return m_damaged.contains(number); });
}

std::vector<std::size_t> Library::damagedAmong(const RecordList& members) const
{
    std::vector<int> damaged;
    {
        const std::scoped_lock lock(m_damagedMutex);
        damaged.assign(m_damaged.begin(), m_damaged.end());
    }
    std::vector<std::size_t> positions;
    if (damaged.empty())
        return positions;
    const std::span<const RecordId> ids = members.GetRecordIDs();
    // Members that ascend, as most do, or that have their table find each damaged record in a few steps,
    // where a pass goes through them all. An automatic group may hold a record in the Trash.
    if (members.findsWithoutAPass() && damaged.size() * std::bit_width(ids.size()) < ids.size()) {
        for (const int number : damaged) {
            for (const Place place : {Place::Library, Place::Trash}) {
                if (const auto position = members.IndexOf({keyOf(place), number}))
                    positions.push_back(static_cast<std::size_t>(*position));
            }
        }
        std::ranges::sort(positions);
        return positions;
    }
    // The few damaged records lie between these: two comparisons pass over nearly every other.
    const int lowest = damaged.front();
    const int highest = damaged.back();
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const int number = ids[position].number;
        if (number >= lowest && number <= highest && std::ranges::binary_search(damaged, number))
            positions.push_back(position);
    }
    return positions;
}

int Library::damagedCount(Place place) const
{
    return countDamaged([&](int number) { return records().placeOf(number) == place; });
}

std::vector<int> Library::damagedIn(Place place) const
{
    const std::scoped_lock lock(m_damagedMutex);
    std::vector<int> numbers;
    std::ranges::copy_if(m_damaged, std::back_inserter(numbers),
                         [&](int number) { return records().placeOf(number) == place; });
    return numbers;
}

int Library::countDamaged(const std::function<bool(int number)>& counted) const
{
    const std::scoped_lock lock(m_damagedMutex);
    return static_cast<int>(std::ranges::count_if(m_damaged, counted));
}

std::size_t Library::damagedFound() const
{
    const std::scoped_lock lock(m_damagedMutex);
    return m_damaged.size();
}

} // namespace Engine
