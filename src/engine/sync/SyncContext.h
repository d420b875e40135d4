#pragma once

#include "engine/store/Library.h"
#include "engine/store/SyncItems.h"
#include "engine/store/files/FileLink.h"
#include "services/ISyncService.h"
#include "web/sync/SharedItems.h"
#include "web/sync/SyncReaders.h"

#include <array>
#include <set>

namespace Engine {

// The kinds of sync; the numbers are those of the service's documentation.
enum class SyncType { Full = 0, First = 1, Recovery = 2, Incremental = 3, SendOnly = 4 };

// How far the library has taken in the server's changes: of references, of group sets and of groups (also
// the server's update count at the last whole sync). A number changed in a transaction is the transaction's
// until it commits: undone, the numbers are those that the library holds again.
class SyncUsns {
public:
    enum Key { References, GroupSets, Groups };

    void load(const Library& library);
    std::int64_t get(Key key) const { return m_numbers[key]; }
    // The references' number is stored at once, and only when it grows.
    void advanceReferences(Transaction& transaction, std::int64_t usn);
    // All three, stored.
    void update(Transaction& transaction, std::int64_t usn);
    // The numbers that the server gave to what this library sent. When they follow on from where the
    // library stands, nothing else came between, and the library stands at the last of them without
    // fetching its own changes back.
    void sent(Transaction& transaction, std::vector<std::int64_t> usns);

private:
    void set(Transaction& transaction, Key key, std::int64_t usn);

    std::array<std::int64_t, 3> m_numbers = {};
    std::array<std::int64_t, 3> m_committed = {};
};

// The site setting "settings.sync.usn", which support may ask a user to set, puts a library that has synced
// back to that number of the server's changes each time it opens, so that its next sync takes what came after
// it again.
void TakeUsnSetting(Library& library);

// The link of a record's file or figure item, in the data folder.
std::optional<FileLink> LinkOf(const Library& library, const SyncItem& item);

// A bag for the calls of an account about a library, at the server of the site settings. A shared library
// is the owner's library on the server, which its id names.
QMWebSync::Bag SyncBag(const Library& library, const Quillmark::SyncAccount& account);

// What the parts of one sync run share.
struct SyncContext {
    CBasePtr<Library> library;
    QMWebSync::Bag bag;
    QMWebSync::ChunkQueue chunks;
    QMWebSync::RecordMap records;
    std::shared_ptr<const std::string> recordCalls; // The request of `records`, if it was written already.
    std::vector<std::string> guids;
    std::vector<Quillmark::SyncActivity> activities;
    QMWebSync::SharedItemMap sharedGroups;
    SyncType type = SyncType::Incremental;
    std::int64_t startTime = 0; // Milliseconds of the local clock, when the sync proper began.
    SyncUsns usns;
    Quillmark::SyncOutcome outcome;
    // Items that failed in this run: the server's number doesn't go past them, and they aren't sent again
    // until the next run.
    std::int64_t lowestFailedUsn = std::numeric_limits<std::int64_t>::max();
    std::set<std::pair<int, std::string>> refused; // By record and name, with the kind's bit in front.

    SyncItems items() const { return SyncItems(*library); }
    std::wstring text(const wchar_t* key) const;
    std::int64_t number(const wchar_t* key, std::int64_t absent = 0) const;
    void put(const wchar_t* key, const std::wstring& value);
    void put(const wchar_t* key, std::int64_t value) { put(key, std::to_wstring(value)); }
    // The server's time in this sync, milliseconds.
    std::int64_t serverNow() const { return number(Transfer::kSyncCurrentTime); }
    void failedAt(std::int64_t usn);
    static std::pair<int, std::string> keyOf(const SyncItem& item);
};

} // namespace Engine
