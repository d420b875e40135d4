#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <span>

#include "engine/store/LibraryExtension.h"
#include "engine/store/files/DataFolder.h"
#include "foundation/files/OpenLibraryFiles.h"
#include "services/DatabaseProperty.h"
#include "services/IDatabaseService.h"

#include <optional>

namespace Engine {

class Connection;
class GroupStore;
class LibraryFile;
class LibrarySort;
class PendingEdit;
class RecordList;
class RecordStore;
class RecordsAside;
class SyncTracker;

// Where a record is. It keeps its number when it moves.
enum class Place : std::uint8_t { Nowhere, Library, Trash };

// An open library: its file, its data folder and the stores that work on them. The interfaces in api/ are
// thin shells around it. It closes when told to or when the last reference goes; after that most of it
// throws.
class Library final : public CBaseObject<Orvane::IBase> {
public:
    using OpenOptions = OVServices::IDatabaseService::OpenOptions;

    static CBasePtr<Library> Create(const CPath& path);
    static CBasePtr<Library> Open(const CPath& path, OpenOptions options = {});
    ~Library() override;

    // In the order of their opening.
    static std::vector<CBasePtr<Library>> All();
    // The library behind a database or its Trash.
    static Library& Of(OVServices::IDatabase& database);
    // Null when it is not open.
    static Library* Find(OVServices::DatabaseKey key);
    static Library* Find(const CPath& path);
    // The library that holds a record. Throws when it is not open or the record has gone.
    static Library& Holding(const RecordId& id);

    const CPath& path() const { return m_path; }
    const std::string& id() const { return m_id; }
    bool isOpen() const { return m_parts != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    // A shared library whose owner lets this account only read it (DatabaseProperty::SharedLibraryReadOnly):
    // the file is written, but only with what its sync brings in, in batch mode.
    bool isMemberReadOnly() const { return m_memberReadOnly; }
    // True while a transaction is open, which a progress window lets other code see.
    bool isBusy() const { return m_busy; }
    // Grows with each commit or rollback, a change's stored aside too, and at each opening.
    std::uint64_t writes() const { return m_writes; }
    // Grows with each transaction that changes records, and lasts from run to run.
    std::int64_t changeCount() const { return m_changeCount; }
    // What `count` answers, kept until the file is next written (by a commit, a rollback or an opening):
    // for SyncItems::countConflicts. A count of none is kept through writes until a commit flags a conflict
    // (Transaction::flagsConflicts), the only way that one appears.
    std::int64_t conflictCount(const std::function<std::int64_t()>& count) const;

    OVServices::IDatabase& database(Place place = Place::Library);
    OVServices::DatabaseKey keyOf(Place place) const;
    RecordId idOf(int number, Place place = Place::Library) const { return {keyOf(place), number}; }
    // Nowhere for another library's record, and for an id that a move or a deletion has ended.
    Place placeOf(const RecordId& id) const;
    // Whether placeOf tells that place of each, the parts looked up once: asked one by one, a million took
    // the window 10 ms.
    bool allIn(std::span<const RecordId> ids, Place place) const;

    // For reading; writing needs a Transaction.
    Connection& sql() const;
    LibraryFile& file() const;
    RecordStore& records() const;
    GroupStore& groups() const;
    LibrarySort& sort() const;
    SyncTracker& sync() const;
    RecordsAside& readsAside() const;
    // For work on the pool that reads the file through a connection of its own until `end` is ready: the
    // library neither closes nor removes a stored file before then. Any thread.
    void readsAsideUntil(std::shared_future<void> end) const;
    void awaitReadsAside() const;
    const DataFolder& dataFolder() const { return m_dataFolder; }

    std::span<const std::unique_ptr<LibraryExtension>> extensions() const;
    template <class Extension>
    Extension* extension() const
    {
        for (const auto& candidate : extensions()) {
            if (auto* found = dynamic_cast<Extension*>(candidate.get()))
                return found;
        }
        return nullptr;
    }

    std::optional<std::string> property(OVServices::DatabaseProperty property) const;
    void setProperty(OVServices::DatabaseProperty property, std::string_view value);

    void addListener(CBasePtr<OVServices::IDatabaseNotifyCallback> listener);
    // A listener that is removed on the way is not called; what one throws goes no further.
    void notify(const std::function<void(OVServices::IDatabaseNotifyCallback&)>& tell);

    // A record whose body is short, zeroed or gone, which readings pass over. The user is told of each once.
    // Any thread.
    void noteDamaged(int number);
    bool isDamaged(int number) const;
    // The lists the library hands out leave damaged records out, as its counts do: its own and its groups',
    // which ask where the damaged records are among their members, in ascending order.
    void leaveOutDamaged(std::vector<int>& numbers) const;
    std::vector<std::size_t> damagedAmong(const RecordList& members) const;
    int damagedCount(Place place) const;
    // In the order of their numbers.
    std::vector<int> damagedIn(Place place) const;
    // Only grows while the library is open.
    std::size_t damagedFound() const;

    // Throws unless the library may be changed now. With `meanwhile` a transaction may be under way, as
    // for a new file that nothing names yet; then another thread may ask too, while the library stays open.
    void requireWritable(bool meanwhile = false) const;
    // Throws unless its references, groups and files may be changed now, which a member who may only read
    // can't, unless the sync stores what the server sent.
    void requireChangeable(bool meanwhile = false) const;
    // While deferred, a commit doesn't wait for the disk: the log stays whole, but its last transactions
    // are durable only once syncCommitted has returned, which any thread may call while the library stays
    // open. Deferrals nest, each ended by its false.
    void setSyncDeferred(bool deferred);
    void syncCommitted() const;
    // Whether a change of many records may be stored aside now: on the main thread of an application, and
    // not while sync stores what the server sent.
    bool canChangeAside() const;
    // For a change of many records whose storing the window mustn't wait for, as a move to the Trash, which
    // the caller has made in memory as `changes` (and `changedGroups`, plain groups that lost members), the
    // library's changeability checked, at `nowMilliseconds`: its listeners hear of it at once. `write` stores
    // it on a thread of the pool, through a connection of its own, in one transaction with the library's
    // count of changes, and answers the groups that it found changed besides, which the listeners hear of
    // once it has committed. Until then the library's own connection reads what was stored before, and every
    // other change, and closing, waits for it. Should it fail, the places and members are read again, the
    // listeners hear of the change undone, and the user is told why; the members that groups which aren't
    // stored lost, `lostMembers` by the groups' ids, are given back to those that are still there. A pending
    // edit of the records' (RecordStore::editAside) ends with it. With no record in `changes`, it is a change
    // of a plain group's members (GroupStore::changeMembers), which changes no stamp and is told as its
    // groups'.
    using AsideWrite = std::function<std::vector<std::string>(Connection& sql, std::int64_t nowMilliseconds)>;
    using LostMembers = std::vector<std::pair<std::string, CBasePtr<OVServices::IRecordList>>>;
    // A change aside that comes while others are under way is stored after them. `edit`, of a field set in
    // many (RecordStore::editAside), ends with the change, and then `ended` is called, stored or not.
    void changeAside(AsideWrite write, OVServices::RecordChanges changes,
                     std::vector<std::string> changedGroups, std::int64_t nowMilliseconds,
                     LostMembers lostMembers = {}, std::shared_ptr<const PendingEdit> edit = nullptr,
                     std::function<void()> ended = {});
    // Waits for the change aside, if one is under way, and ends it here. On the main thread. With a progress,
    // the window is served meanwhile, and a cancel goes unheard.
    void awaitChangeAside(OVServices::IProgress* progress = nullptr);
    bool isChangingAside() const { return !m_asides.empty(); }
    // Whether a field set in many may be stored after the changes aside under way without waiting for them:
    // they are fields set in many too, which take back no record's place should they fail, and fewer than
    // kMostAside, so that a kill loses few that were answered.
    bool mayGoAfterAside() const;
    static constexpr std::size_t kMostAside = 4;
    // For idle time: the log's pages go into the file on a thread of the pool.
    void checkpointIfDue();
    // For idle time: an order that the library was sorted in afresh is kept, without waiting for the disk.
    void keepSortIfDue();
    // For one that commits change after change without waiting for the disk, and then writes nothing until
    // the future that this gives is ready: once the log has grown, its pages go into the file and it starts
    // again from its beginning on a thread of the pool, which waits for the disk there in place of the next
    // of those commits. The checkpoint under way, if there is one; none when nothing is due.
    std::shared_future<void> checkpointWhileUnchanged();
    // While held, a checkpoint starts only when checkpointWhileUnchanged asks for it, so that none starts
    // the log again under the holder's commits; once let go, the idle one follows as before.
    void holdCheckpoints(bool held);
    bool isCheckpointing() const;
    // Leaves a snapshot in the data folder, until the next change.
    void flush();
    // Aside, the file closes on a thread of its own: see AwaitClosing.
    void close(bool aside = false);
    // Until the files of the libraries closed aside at `path`, or all of them, have closed. Any thread.
    static void AwaitClosing(const CPath& path = {});

private:
    friend class Transaction;
    struct Parts;
    struct Aside;

    explicit Library(const CPath& path);
    void open(OpenOptions options);
    void saveComputedLists();
    void onCommitted(bool recordsChanged, bool deferred);
    void removeSnapshot();
    int countDamaged(const std::function<bool(int number)>& counted) const;
    // Tells the user and the listeners of the records found damaged since they were last told, in one notice.
    void tellDamaged();
    void startCheckpoint();
    // Ends the changes aside that have ended on the file, in their order, and the first, waiting for it.
    void endStoredAsides();
    void endAside();
    void waitForCheckpoint();
    void closeAside(std::unique_ptr<LibraryFile> file, std::unique_ptr<OpenLibraryFiles> openFiles);
    Parts& parts() const;

    CPath m_path;
    DataFolder m_dataFolder;
    OVServices::DatabaseKey m_key;
    std::array<std::unique_ptr<OVServices::IDatabase>, 2> m_databases;
    std::unique_ptr<Parts> m_parts;
    std::vector<CBasePtr<OVServices::IDatabaseNotifyCallback>> m_listeners;
    std::string m_id;
    mutable std::mutex m_readsAsideMutex;
    mutable std::vector<std::shared_future<void>> m_readsAside;
    mutable std::mutex m_damagedMutex;
    std::set<int> m_damaged;
    std::vector<int>
        m_damagedUntold; // Found since the user and the listeners were told; a notice is on its way.
    std::int64_t m_changeCount = 0;
    // Grows with each commit or rollback and at each opening.
    std::atomic<std::uint64_t> m_writes = 0;
    mutable std::mutex m_conflictsMutex;
    struct ConflictCount {
        std::uint64_t writes, flaggings; // At m_writes and m_conflictFlaggings.
        std::int64_t count;
    };
    mutable std::optional<ConflictCount> m_conflicts;
    // Grows with each commit that flags a conflict, and at each opening, before m_writes does.
    std::atomic<std::uint64_t> m_conflictFlaggings = 0;
    bool m_readOnly = true;
    std::atomic<bool> m_memberReadOnly = false;
    bool m_busy = false;
    bool m_closing = false;
    bool m_checkpointDue = false;
    int m_syncDeferrals = 0;
    std::chrono::steady_clock::time_point m_lastDeferredCommit;
    bool m_checkpointWaits = false;
    std::shared_future<void> m_checkpoint;
    // The changes stored aside, in the order in which they are stored, until each has ended on the main
    // thread.
    std::deque<std::shared_ptr<Aside>> m_asides;
    int m_checkpointsHeld = 0;
    bool m_hasSnapshot = false;
    // So that nothing written in place of a file replaces the library's while it is open.
    std::unique_ptr<OpenLibraryFiles> m_openFiles;
};

} // namespace Engine
