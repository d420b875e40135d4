#include "engine/sync/ChangeSender.h"

#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/Connection.h"
#include "engine/sync/GroupSpec.h"
#include "engine/sync/RecordWire.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/identity/Uuid.h"
#include "foundation/text/Utf8.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncOperations.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>

#include <ranges>

using namespace QMWebSync;
using Common::ToUTF8;
using Common::UTF8ToWide;
using OVServices::GroupType;

namespace Engine {

namespace {

constexpr unsigned Bit(SyncItemType kind)
{
    return static_cast<unsigned>(kind);
}

} // namespace

bool ChangeSender::refused(const SyncItem& item) const
{
    return m_context.refused.contains(SyncContext::keyOf(item));
}

void ChangeSender::refuse(const SyncItem& item)
{
    m_context.refused.insert(SyncContext::keyOf(item));
    m_context.failedAt(0);
}

std::vector<SyncRow> ChangeSender::pick(std::vector<SyncRow> rows) const
{
    std::erase_if(rows, [&](const SyncRow& row) { return refused(row.item); });
    return rows;
}

std::function<void()> ChangeSender::sent(const SyncRow& row, bool fresh,
                                         std::optional<std::uint32_t> checksum)
{
    return [this, row, fresh, checksum] {
        const std::string guid = fresh ? ToUTF8(m_context.text(Transfer::kGUID)) : row.guid;
        if (guid.empty())
            return refuse(row.item);
        const std::int64_t usn = m_context.number(Transfer::kUpdateSequenceNum);
        Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
        SyncItems::sent(transaction, row, guid, usn, checksum);
        m_context.usns.sent(transaction, {usn});
        transaction.commit();
        ++m_context.outcome.sent;
    };
}

SyncCall ChangeSender::refusable(std::vector<SyncTask::Operation> operations, const SyncRow& row, bool fresh,
                                 std::optional<std::uint32_t> checksum)
{
    SyncCall call{std::move(operations), sent(row, fresh, checksum)};
    call.failed = [this, item = row.item](int status) {
        if (status != QMWebSync::kOtherFailure || m_context.text(Transfer::kServerErrorCode).empty())
            return false;
        refuse(item);
        return true;
    };
    return call;
}

std::optional<SyncCall> ChangeSender::next(What what)
{
    const SyncItems items = m_context.items();
    switch (what) {
    case What::ExpungedFiles: return expunge(SyncItemType::File);
    case What::ExpungedFigures: return expunge(SyncItemType::Figure);
    case What::ExpungedReferences: return expunge(SyncItemType::Reference);
    case What::ExpungedGroups: return expunge(SyncItemType::Group);
    case What::ExpungedGroupSets: return expunge(SyncItemType::GroupSet);
    case What::NewReferences: return references(true);
    case What::ChangedReferences: return references(false);
    case What::NewGroupSets:
    case What::ChangedGroupSets: {
        const auto sets = pick(what == What::NewGroupSets ? items.fresh(Bit(SyncItemType::GroupSet))
                                                          : items.changed(Bit(SyncItemType::GroupSet)));
        return sets.empty() ? std::nullopt : groupSet(sets.front());
    }
    case What::NewGroups:
    case What::ChangedGroups: {
        auto groups = pick(what == What::NewGroups ? items.fresh(Bit(SyncItemType::Group))
                                                   : items.changed(Bit(SyncItemType::Group)));
        // Groups that a combined group names go first, so that it can name them by their GUIDs.
        const GroupStore& store = m_context.library->groups();
        const auto typeOf = [&](const SyncRow& row) {
            const auto found = store.entries().find(row.item.name);
            return found == store.entries().end() ? 0 : static_cast<int>(found->second->type);
        };
        std::ranges::stable_sort(groups, {}, typeOf);
        // Also a combined group that a combined group names; in a circle of them, the first goes.
        const auto waits = [&](const SyncRow& row) {
            const auto found = store.entries().find(row.item.name);
            if (found == store.entries().end() || found->second->type != GroupType::Combined)
                return false;
            const auto rule = found->second->rules.find("SET_SEARCH");
            return rule != found->second->rules.end() &&
                   std::ranges::any_of(groups, [&](const SyncRow& other) {
                       return other.guid.empty() && other.item.name != row.item.name &&
                              rule->second.find("<group>" + other.item.name + "</group>") !=
                                  std::string::npos;
                   });
        };
        for (const bool waiting : {false, true})
            for (const SyncRow& row : groups)
                if (waits(row) == waiting)
                    if (auto call = group(row))
                        return call;
        return std::nullopt;
    }
    case What::ChangedFigures:
    case What::ChangedFiles:
    case What::PendingResources: return nextResource(what);
    }
    return std::nullopt;
}

std::optional<SyncCall> ChangeSender::nextResource(What what)
{
    if (m_resourcesOf != what) {
        m_resources.clear();
        m_resourcesOf = what;
    }
    for (bool foundAgain = false;;) {
        if (m_resources.empty()) {
            if (std::exchange(foundAgain, true))
                return std::nullopt;
            const SyncItems items = m_context.items();
            const auto rows = pick(what == What::ChangedFigures ? items.changed(Bit(SyncItemType::Figure))
                                   : what == What::ChangedFiles
                                       ? items.changed(Bit(SyncItemType::File))
                                       : items.fresh(Bit(SyncItemType::File) | Bit(SyncItemType::Figure)));
            m_resources.assign(rows.begin(), rows.end());
        }
        while (!m_resources.empty()) {
            const SyncRow row = m_resources.front();
            m_resources.pop_front();
            if (!refused(row.item))
                if (auto call = resource(row))
                    return call;
        }
    }
}

std::optional<SyncCall> ChangeSender::expunge(SyncItemType kind)
{
    std::vector<SyncTombstone> gone = m_context.items().expunged(Bit(kind));
    std::erase_if(gone, [&](const SyncTombstone& each) { return refused({kind, 0, each.guid}); });
    if (gone.empty())
        return std::nullopt;
    const long limit =
        kind == SyncItemType::Reference
            ? std::max<long>(1, static_cast<long>(m_context.number(Transfer::kExpungeLimit, 1000)))
            : 1;
    if (static_cast<long>(gone.size()) > limit)
        gone.resize(static_cast<std::size_t>(limit));
    auto forget = [this, gone, kind] {
        Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
        for (const SyncTombstone& each : gone) {
            SyncItems::forgetTombstone(transaction, each.guid);
            if (kind == SyncItemType::Reference)
                SyncItems::noteGone(transaction, each.guid);
        }
        transaction.commit();
        m_context.outcome.sent += static_cast<long>(gone.size());
    };
    if (kind == SyncItemType::Reference) {
        m_context.guids.clear();
        for (const SyncTombstone& each : gone)
            m_context.guids.push_back(each.guid);
        return SyncCall{{&QMWebSync::ExpungeReferences}, forget};
    }
    m_context.put(Transfer::kGUID, UTF8ToWide(gone.front().guid));
    const SyncTask::Operation operation = kind == SyncItemType::Group      ? &QMWebSync::ExpungeGroup
                                          : kind == SyncItemType::GroupSet ? &QMWebSync::ExpungeGroupSet
                                                                           : &QMWebSync::ExpungeResource;
    auto call = SyncCall{{operation}, forget};
    // What the server no longer has needs no expunging.
    call.failed = [this, forget](int) {
        if (m_context.text(Transfer::kServerErrorCode) != L"Server.SyncException.notFound")
            return false;
        forget();
        return true;
    };
    return call;
}

CSyncChunk ChangeSender::pack(const SyncRow& row, bool fresh) const
{
    const Library& library = *m_context.library;
    const int number = row.item.record;
    CSyncChunk chunk;
    chunk.id = std::to_string(number);
    chunk.guid = row.guid;
    RecordWire::Fill(chunk, library.records().load(number));
    chunk.biblioContentUpdated = fresh || (row.actions & SyncAction::Content) ? "1" : "0";
    const bool trashed = library.records().placeOf(number) == Place::Trash;
    chunk.deleted = trashed ? "1" : "0";
    if (!m_libraryId)
        m_libraryId = library.property(OVServices::DatabaseProperty::LibraryUniqueId).value_or("");
    chunk.foreignKeys.library = *m_libraryId;
    chunk.foreignKeys.record = chunk.id;
    for (Rows rows = library.sql().query(
             "SELECT s.guid FROM group_member m JOIN record_group g ON g.row = m.group_row"
             " JOIN sync_item s ON s.record = 0 AND s.kind = 8 AND s.name = g.id"
             " WHERE m.record = ? AND g.type = 3 AND s.guid IS NOT NULL ORDER BY m.position",
             number);
         rows.next();)
        chunk.groupGuids.emplace_back(rows.text(0));
    return chunk;
}

std::vector<SyncRow> ChangeSender::nextReferences(bool fresh, const std::map<std::string, SyncRow>& leaving,
                                                  bool onward) const
{
    const SyncItems items = m_context.items();
    // Those of the batches under way lie before the next ones: read again and passed over, they were a tenth
    // of the time that the main thread took for each batch. One that doesn't is found once those are done.
    int after = -1;
    std::size_t passedOver = m_context.refused.size();
    if (onward) {
        for (const SyncRow& row : leaving | std::views::values)
            after = std::max(after, row.item.record);
        for (const Answered& answered : m_answered)
            for (const SyncRow& row : answered.rows | std::views::values)
                after = std::max(after, row.item.record);
    } else {
        passedOver += leaving.size();
        for (const Answered& answered : m_answered)
            passedOver += answered.rows.size();
    }
    const std::int64_t most = kBatch + static_cast<std::int64_t>(passedOver);
    std::vector<SyncRow> rows = pick(fresh ? items.fresh(Bit(SyncItemType::Reference), most, after)
                                           : items.changed(Bit(SyncItemType::Reference), most, after));
    std::erase_if(rows, [&](const SyncRow& row) {
        const std::string key = fresh ? std::to_string(row.item.record) : row.guid;
        return leaving.contains(key) || std::ranges::any_of(m_answered, [&](const Answered& answered) {
                   return answered.rows.contains(key);
               });
    });
    if (rows.size() > kBatch)
        rows.resize(kBatch);
    return rows;
}

// A batch is packed over several turns of the event loop when it takes long.
void ChangeSender::packSome(Batch& batch) const
{
    const auto until = std::chrono::steady_clock::now() + kPackingSlice;
    // Each record's load and its groups' query share one read lock: each taking its own was a tenth of
    // the main thread's time in a first upload, in the system's calls that lock the file.
    const ReadLock lock(m_context.library->sql());
    while (!batch.toPack.empty() && std::chrono::steady_clock::now() < until) {
        const SyncRow row = batch.toPack.front();
        batch.toPack.pop_front();
        const std::string key = batch.fresh ? std::to_string(row.item.record) : row.guid;
        batch.records[key] = pack(row, batch.fresh);
        batch.rows[key] = row;
    }
}

std::future<long> ChangeSender::countChangesAside()
{
    if (!m_readAhead)
        m_readAhead.emplace(*m_context.library);
    return m_readAhead->countChanges();
}

void ChangeSender::readAhead(int record)
{
    if (!m_readAhead && !UploadReadAhead::WorthIn(*m_context.library))
        return;
    if (!m_readAhead)
        m_readAhead.emplace(*m_context.library);
    m_readAhead->reached(record);
}

void ChangeSender::dropAnsweredFields()
{
    for (Answered& answered : m_answered)
        if (std::exchange(answered.holdsFields, false))
            for (auto& [key, record] : answered.records)
                if (answered.sums.contains(key)) {
                    record.fields = {};
                    record.styleRun = {};
                }
}

bool ChangeSender::packAhead(What what)
{
    if (what != What::NewReferences && what != What::ChangedReferences)
        return false;
    dropAnsweredFields();
    const bool fresh = what == What::NewReferences;
    if (!m_ahead) {
        std::vector<SyncRow> rows = nextReferences(fresh, m_batch.rows, true);
        if (fresh && rows.empty())
            m_readAhead.reset();
        if (rows.empty())
            return false;
        m_ahead = Batch{.fresh = fresh, .toPack = std::deque<SyncRow>(rows.begin(), rows.end())};
        if (fresh)
            readAhead(rows.back().item.record);
    }
    if (m_ahead->fresh != fresh)
        return false;
    packSome(*m_ahead);
    if (!m_ahead->toPack.empty())
        return true;
    // Named while the last batch is out rather than as it goes, and written; the names are stored with the
    // last answer (`storeAnswered`), while the request is written, and always before the batch goes.
    choose(*m_ahead);
    if (fresh)
        for (auto& [key, row] : m_ahead->rows)
            m_ahead->records.at(key).guid = row.sentGuid;
    // The request's room is taken here, as long as the last one and a quarter: taken on the pool, it came
    // from the memory that each of the pool's threads keeps, and the upload held a request's room for each.
    std::string room;
    room.reserve(m_callsRoom);
    auto calls = std::make_shared<std::promise<std::string>>();
    m_ahead->calls = calls->get_future();
    const Operation operation = fresh ? Operation::CreateReference : Operation::UpdateReference;
    auto writing = std::make_shared<std::packaged_task<Sums()>>(
        [&records = m_ahead->records, operation, calls, room = std::move(room)]() mutable {
            // The records stay where they are as their map moves once the request is written.
            std::vector<std::pair<const std::string*, const CSyncChunk*>> each;
            for (const auto& [key, record] : records)
                each.emplace_back(&key, &record);
            try {
                calls->set_value(WriteReferenceCalls(operation, records, std::move(room)));
            } catch (...) {
                calls->set_exception(std::current_exception());
                throw;
            }
            Sums sums;
            for (const auto& [key, record] : each)
                sums.emplace(*key, RecordWire::FieldSums(*record));
            return sums;
        });
    m_ahead->sums = Writing(writing->get_future());
    QThreadPool::globalInstance()->start([writing] { (*writing)(); });
    return false;
}

// What the batch's references go with is stored before they go: a new one's GUID, and the sums of each
// one's fields, by which the next sync tells a server's copy that came of them, its answer lost, from a
// change of the other side's.
void ChangeSender::noteSending(Batch& batch) const
{
    choose(batch);
    if (batch.noted && batch.unmarked.empty())
        return;
    Transaction noting(*m_context.library, Transaction::Durability::Deferred);
    mark(noting, batch);
    noteSums(noting, batch);
    noting.commit();
    batch.unmarked.clear();
    batch.noted = true;
}

const ChangeSender::Sums& ChangeSender::sumsOf(Batch& batch)
{
    if (!batch.summed) {
        if (batch.sums.future.valid()) {
            batch.summed = batch.sums.future.get();
        } else {
            batch.summed.emplace();
            for (const auto& [key, record] : batch.records)
                batch.summed->emplace(key, RecordWire::FieldSums(record));
        }
    }
    return *batch.summed;
}

void ChangeSender::noteSums(Transaction& transaction, Batch& batch)
{
    if (batch.noted)
        return;
    const Sums& sums = sumsOf(batch);
    for (const auto& [key, row] : batch.rows)
        if (const auto found = sums.find(key); found != sums.end())
            SyncItems::setSentSums(transaction, row, found->second);
}

bool ChangeSender::aheadWritten() const
{
    return !m_ahead || !m_ahead->calls.valid() || m_ahead->noted || !m_ahead->sums.future.valid() ||
           m_ahead->sums.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A new reference goes with a GUID of its own, which it keeps until the server has answered: sent again after
// the program stopped, it is the same reference. GUIDs made in the order sent join the indexes of GUIDs, the
// library's and the service's, at their ends: random ones changed a page of each for nearly every reference
// of a large first upload.
void ChangeSender::choose(Batch& batch)
{
    if (!batch.fresh)
        return;
    for (auto& [key, row] : batch.rows)
        if (row.sentGuid.empty()) {
            row.sentGuid = NewTimeOrderedUuidText();
            batch.unmarked.push_back(key);
        }
}

void ChangeSender::mark(Transaction& transaction, const Batch& batch)
{
    for (const std::string& key : batch.unmarked) {
        const SyncRow& row = batch.rows.at(key);
        SyncItems::setSentGuid(transaction, row.item, row.sentGuid);
    }
}

bool ChangeSender::takeAhead(bool fresh)
{
    if (m_ahead && m_ahead->calls.valid())
        m_ahead->calls.wait();
    std::optional<Batch> ahead = std::exchange(m_ahead, std::nullopt);
    if (!ahead || ahead->fresh != fresh)
        return false;
    const SyncItems items = m_context.items();
    const ReadLock lock(m_context.library->sql());
    const auto unchanged = [&](const SyncRow& row) {
        const auto now = items.of(row.item);
        return now && now->guid == row.guid && now->revision == row.revision && !refused(row.item);
    };
    if (!std::ranges::all_of(ahead->rows | std::views::values, unchanged) ||
        !std::ranges::all_of(ahead->toPack, unchanged))
        return false;
    m_batch = std::move(*ahead);
    return true;
}

std::optional<SyncCall> ChangeSender::references(bool fresh)
{
    if (!m_packing) {
        if (!takeAhead(fresh)) {
            const std::vector<SyncRow> rows = nextReferences(fresh, {});
            if (rows.empty())
                return std::nullopt;
            m_batch = Batch{.fresh = fresh, .toPack = std::deque<SyncRow>(rows.begin(), rows.end())};
        }
        m_packing = true;
    }
    packSome(m_batch);
    if (!m_batch.toPack.empty())
        return SyncCall{};
    m_packing = false;
    if (fresh) {
        choose(m_batch);
        for (auto& [key, row] : m_batch.rows)
            m_batch.records.at(key).guid = row.sentGuid;
    }
    std::string calls = m_batch.calls.valid() ? m_batch.calls.get() : std::string();
    if (!calls.empty())
        m_callsRoom = calls.size() + calls.size() / 4;
    m_context.recordCalls = calls.empty() ? nullptr : std::make_shared<const std::string>(std::move(calls));
    sumsOf(m_batch);
    noteSending(m_batch);
    m_sending = std::move(*m_batch.summed);
    m_context.records = std::move(m_batch.records);
    // The answer is stored once the next batch has gone, while the service takes that: stored first, it
    // held up each call by the time that storing a hundred references takes. Those of an answer yet to be
    // stored are not sent again meanwhile (`nextReferences`); stopped before they are stored, they go
    // again with the GUIDs that they went with. Two answers wait at most.
    auto done = [this] {
        if (m_answered.size() > 1)
            storeAnswered();
        m_context.recordCalls = nullptr;
        m_answered.push_back({std::move(m_batch.rows), std::move(m_context.records),
                              std::exchange(m_sending, {}), true, m_batch.fresh});
    };
    return SyncCall{{fresh ? &QMWebSync::CreateReference : &QMWebSync::UpdateReference}, done};
}

bool ChangeSender::storeAnswered()
{
    const bool naming = m_ahead && !m_ahead->unmarked.empty();
    // The sums of the batch packed ahead, where they are made, go with it, rather than hold up its call.
    const bool noting = m_ahead && m_ahead->calls.valid() && !m_ahead->noted &&
                        m_ahead->sums.future.valid() && aheadWritten();
    if (m_answered.empty() && !naming && !noting)
        return false;
    // One transaction for the batches' statements: each of its own waited for the commit's writes. The
    // answers leave memory, and count as sent, only once it has committed: where it fails, as on a full disk,
    // they are stored by the next store, or as the run ends, and their references go again otherwise.
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    if (naming)
        mark(transaction, *m_ahead);
    if (noting)
        noteSums(transaction, *m_ahead);
    long sent = 0;
    std::vector<SyncItem> refusedItems;
    for (const Answered& answered : m_answered) {
        std::vector<std::int64_t> usns;
        for (const auto& [key, record] : answered.records) {
            const SyncRow& row = answered.rows.at(key);
            if (!record.failure.empty() || record.guid.empty()) {
                refusedItems.push_back(row.item);
                continue;
            }
            SyncItems::sent(transaction, row, record.guid, record.usn);
            // A new reference's went as it went.
            const auto sums = answered.sums.find(key);
            if (!answered.fresh || sums == answered.sums.end())
                SyncItems::setFieldSums(transaction, row.item,
                                        sums != answered.sums.end() ? sums->second
                                                                    : RecordWire::FieldSums(record));
            usns.push_back(record.usn);
            ++sent;
        }
        m_context.usns.sent(transaction, std::move(usns));
    }
    transaction.commit();
    if (naming)
        m_ahead->unmarked.clear();
    if (noting)
        m_ahead->noted = true;
    for (const SyncItem& item : refusedItems) {
        m_context.refused.insert(SyncContext::keyOf(item));
        m_context.failedAt(0);
    }
    m_context.outcome.sent += sent;
    return !std::exchange(m_answered, {}).empty();
}

std::optional<SyncCall> ChangeSender::group(const SyncRow& row)
{
    const GroupStore& groups = m_context.library->groups();
    const auto found = groups.entries().find(row.item.name);
    if (found == groups.entries().end())
        return std::nullopt;
    const GroupEntry& entry = *found->second;
    const bool fresh = row.guid.empty();
    m_context.put(Transfer::kType, static_cast<std::int64_t>(entry.type));
    if (!fresh)
        m_context.put(Transfer::kGUID, UTF8ToWide(row.guid));
    m_context.put(Transfer::kGroupID, UTF8ToWide(entry.id));
    m_context.put(Transfer::kGroupName, UTF8ToWide(entry.name));
    std::string parent;
    for (Rows rows = m_context.library->sql().query("SELECT s.guid FROM group_set g JOIN sync_item s ON "
                                                    "s.record = 0 AND s.kind = 16 AND s.name = g.id"
                                                    " WHERE s.guid IS NOT NULL AND ('\n' || g.members || "
                                                    "'\n') LIKE '%' || char(10) || ? || char(10) || '%'",
                                                    entry.id);
         rows.next();)
        parent = rows.text(0);
    m_context.put(Transfer::kParentGUID, UTF8ToWide(parent));
    std::string ruleName;
    if (entry.type == GroupType::Smart)
        ruleName = "SEARCH";
    else if (entry.type == GroupType::Combined)
        ruleName = "SET_SEARCH";
    const auto rule = entry.rules.find(ruleName);
    const auto toGuid = [&](const std::string& id) -> std::optional<std::string> {
        const SyncItems items = m_context.items();
        for (const SyncItemType kind : {SyncItemType::Group, SyncItemType::GroupSet})
            if (const auto item = items.of({kind, 0, id}); item && !item->guid.empty())
                return item->guid;
        return std::nullopt;
    };
    m_context.put(Transfer::kSpec, UTF8ToWide(GroupSpec::Write(
                                       ruleName, rule == entry.rules.end() ? "" : rule->second, toGuid)));
    SyncCall call = refusable({fresh ? &QMWebSync::CreateGroup : &QMWebSync::UpdateGroup}, row, fresh);
    if (fresh && (entry.rules.contains("ICON") || entry.rules.contains("ICON_LARGE")))
        call.done = [this, sent = std::move(call.done), id = entry.id] {
            sent();
            // The group that the server has just made is shared with no one.
            GroupStore& store = m_context.library->groups();
            if (!store.entries().contains(id))
                return;
            SyncTracker& tracker = m_context.library->sync();
            tracker.setBatchMode(true);
            const auto tracking = qScopeGuard([&] { tracker.setBatchMode(false); });
            for (const char* icon : {"ICON", "ICON_LARGE"})
                store.setRule(*store.find(id), icon, "");
        };
    return call;
}

std::optional<SyncCall> ChangeSender::groupSet(const SyncRow& row)
{
    const auto name = m_context.library->sql().text("SELECT name FROM group_set WHERE id = ?", row.item.name);
    if (!name)
        return std::nullopt;
    const bool fresh = row.guid.empty();
    if (!fresh)
        m_context.put(Transfer::kGUID, UTF8ToWide(row.guid));
    m_context.put(Transfer::kGroupSetID, UTF8ToWide(row.item.name));
    m_context.put(Transfer::kGroupSetName, UTF8ToWide(*name));
    return refusable({fresh ? &QMWebSync::CreateGroupSet : &QMWebSync::UpdateGroupSet}, row, fresh);
}

std::optional<SyncCall> ChangeSender::resource(const SyncRow& row)
{
    const Library& library = *m_context.library;
    const auto reference = m_context.items().of({SyncItemType::Reference, row.item.record});
    const auto link = LinkOf(library, row.item);
    if (!reference || reference->guid.empty() || !link)
        return std::nullopt;
    const CPath file = library.dataFolder().fileOf(*link);
    if (!QFileInfo(QString::fromStdWString(file.wide())).isFile())
        return std::nullopt;
    const bool fresh = row.guid.empty(), figure = row.item.kind == SyncItemType::Figure;
    const std::string stored = link->storedName();
    const std::string name = stored.substr(stored.find_last_of('/') + 1);
    m_context.put(figure ? Transfer::kFigureName : Transfer::kFileName, UTF8ToWide(name));
    m_context.put(Transfer::kFileData, file.wide());
    m_context.put(Transfer::kReferenceGUID, UTF8ToWide(reference->guid));
    m_context.put(Transfer::kQMRecID, std::to_wstring(row.item.record));
    if (!fresh)
        m_context.put(Transfer::kGUID, UTF8ToWide(row.guid));
    const SyncTask::Operation operation =
        figure ? (fresh ? &QMWebSync::CreateFigureResource : &QMWebSync::UpdateFigureResource)
               : (fresh ? &QMWebSync::CreateFileResource : &QMWebSync::UpdateFileResource);
    // What the library then knows the server to have, against which the server's next copy tells whether
    // its bytes are newer.
    return refusable({operation}, row, fresh, Orvane::CP::CalculateCRC32Sum(file));
}

} // namespace Engine
