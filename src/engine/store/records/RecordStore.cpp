/*
 * Keeps the place of each record number (library, Trash or nowhere) in memory beside the `record`
 * and `record_body` tables, and carries records in, through edits and out again. reload() fills
 * the memory from the file; after that setPlace() alone keeps the places and their counts in step.
 * Changes go one of two ways: within a Transaction on the caller's connection, or aside, where
 * memory shows the result at once and a function given to changeAside() writes the file later.
 * Until an edit made aside has ended, bytesOf() lays it over the stored bytes, so that readers and
 * later edits see the record as it will be. Saved records pass through onSaved(), which brings
 * links and extensions up to date.
 */
#include "engine/store/records/RecordStore.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/CacheAhead.h"
#include "engine/store/records/ReviseAhead.h"
#include "engine/store/sql/LibraryFile.h"

#include <QDateTime>
#include <QScopeGuard>

#include <atomic>
#include <bit>
#include <future>
#include <thread>

namespace Engine {

namespace {

// Numbers whose places one connection reads at a time, and how many of those are worth a thread of their own.
constexpr std::int64_t kNumbersPerShare = 1 << 12;
// The readers are shares / 2, at most 8: with 10,000 as the last number there are 3 shares and the
// caller reads alone; with 100,000 there are 25, enough for 8 readers where the processor has as
// many threads.
constexpr std::size_t kSharesWorthAThread = 2;
constexpr std::size_t kMaxReaders = 8;

// A field without a case of its own counts as content, so a new one is synced even if nobody adds
// it here.
unsigned syncActionOf(Field field)
{
    switch (field) {
    case Field::ReadStatus: return SyncAction::ReadStatus;
    case Field::Rating: return SyncAction::Rating;
    case Field::Figure: return SyncAction::Figure;
    case Field::FileAttachments: return SyncAction::Files;
    default: return SyncAction::Content;
    }
}

// A record that leaves groups too is noted for sync once, with both actions, as a record changed twice in a
// change is.
ReferenceChanges placeNotes(std::span<const int> moving, const ReferenceChanges& leavingGroups)
{
    // Both lists must be ascending by number, since they are walked side by side in one pass. The
    // Trash action is noted for a move in either direction.
    ReferenceChanges changes;
    changes.reserve(moving.size());
    auto leaving = leavingGroups.begin();
    for (const int number : moving) {
        unsigned actions = SyncAction::Trash;
        // With 4 and 7 moving and an entry for 7 alone, 4 takes nothing and leaves the entry
        // waiting, and 7 then adds its actions to Trash. Entries for numbers below the current one
        // are passed over.
        for (; leaving != leavingGroups.end() && (*leaving)[0] <= number; ++leaving)
            actions |= (*leaving)[0] == number ? unsigned((*leaving)[1]) : 0;
        changes.push_back({number, actions});
    }
    return changes;
}

// Of the records in `changes`, a few thousand at a time. OR FAIL: SQLite needn't undo the statement alone,
// and so journals none of its pages.
void storePlace(Connection& sql, std::span<const std::array<std::int64_t, 2>> changes, Place to)
{
    // Only the first of each pair, the number, is used. The actions in the second are for sync, so
    // one slice serves both.
    sql.run("UPDATE OR FAIL record SET trashed = ? WHERE number IN (SELECT first FROM number_pairs(?))",
            to == Place::Trash, NumberPairs{changes});
}

// What sync notes of a record changed in `fields`, whose attachments read `attachments` after the change.
unsigned actionsOf(const RecordView& before, const std::vector<Field>& fields, std::string_view attachments)
{
    // Stays 0 when `fields` is empty, which callers take to mean that nothing changed and nothing
    // is to be written.
    unsigned actions = 0;
    for (const Field field : fields)
        actions |= syncActionOf(field);
    // The web's addresses among the attachments travel with the content.
    if ((actions & SyncAction::Files) &&
        FileLink::ElsewhereIn(before.text(Field::FileAttachments)) != FileLink::ElsewhereIn(attachments))
        actions |= SyncAction::Content;
    return actions;
}

// Marking a record read or rating it is no update.
std::int64_t updatedAt(const RecordView& before, unsigned actions, std::int64_t now)
{
    // The mask takes those two actions away: a rating alone leaves 0 and the old date stays, while
    // a rating changed together with the content leaves Content and the date becomes `now`.
    return actions & ~(SyncAction::ReadStatus | SyncAction::Rating) ? now : before.updated();
}

// Calls `slice` with consecutive views into `changes`, the last of them perhaps shorter, and not
// at all for an empty list. The views are valid only as long as `changes` is left alone.
template <class Slice>
void inSlices(const ReferenceChanges& changes, const Slice& slice)
{
    constexpr std::size_t kSlice = RecordStore::kRecordsPerStatement;
    for (std::size_t start = 0; start < changes.size(); start += kSlice)
        slice(std::span(changes).subspan(start, std::min(kSlice, changes.size() - start)));
}

} // namespace

// Sorts a short list, but marks a long one in a bitmap and reads that in order, which takes no
// sorting. Both ways drop duplicates. Each number must lie between 0 and `last`, as the bitmap is
// indexed with it unchecked.
std::vector<int> AscendingNumbers(std::span<const int> numbers, int last)
{
    std::vector<int> ascending;
    ascending.reserve(numbers.size());
    // One bit for each number from 0 to `last`. With 1000 as the last that is 1000 / 64 + 1 = 16
    // words, so up to 15 numbers are sorted and 16 or more are marked.
    const std::size_t words = static_cast<std::size_t>(last) / 64 + 1;
    if (numbers.size() < words) {
        ascending.assign(numbers.begin(), numbers.end());
        std::ranges::sort(ascending);
        ascending.erase(std::ranges::unique(ascending).begin(), ascending.end());
        return ascending;
    }
    std::vector<std::uint64_t> marked(words);
    for (const int number : numbers)
        marked[static_cast<std::size_t>(number) / 64] |= std::uint64_t{1} << (number % 64);
    // Each round takes the lowest bit set, and `bits &= bits - 1` clears it. The number 130 was
    // marked as bit 2 of word 2 and comes back as 2 * 64 + 2.
    for (std::size_t word = 0; word < words; ++word) {
        for (std::uint64_t bits = marked[word]; bits != 0; bits &= bits - 1)
            ascending.push_back(static_cast<int>(word * 64 + std::countr_zero(bits)));
    }
    return ascending;
}

// Builds the places and counts anew from the file. The list is first grown to its full length,
// because readPlaces() writes into it from several threads and must not have to resize it.
void RecordStore::reload()
{
    Connection& sql = m_library.sql();
    // Other connections see what was committed when they began to read, which is this one's view too only
    // while it writes nothing and nobody else writes the file.
    const bool othersSeeTheSame = !sql.inTransaction() && !m_library.file().othersMayWrite();
    // Held until readPlaces() has finished, which takes a number above the bounds found here for
    // damage.
    const ReadLock lock(sql);
    // The entry for number 0, which no record has, lets a number be used as its own index.
    m_places.assign(1, Place::Nowhere);
    m_counts = {};
    // The numbers are the table's keys, so their bounds cost a look-up each. Any outside is damage.
    for (const std::int64_t bound : {sql.integer("SELECT min(number) FROM record").value_or(0),
                                     sql.integer("SELECT max(number) FROM record").value_or(0),
                                     sql.integer("SELECT last_number FROM library").value_or(0)}) {
        // Nowhere to Nowhere leaves the counts as they were: the call only checks the bound and
        // lengthens the list. A negative lowest number fails here. Where `last_number` is above
        // the highest record, the list reaches that far, and insertPacked() goes on from there.
        if (bound != 0)
            setPlace(bound, Place::Nowhere);
    }
    // With one reader everything is read through `sql` itself, which sees its own uncommitted
    // writes as well.
    readPlaces(sql, othersSeeTheSame ? kMaxReaders : 1);
}

// A million records take a tenth of a second on one thread: the numbers are shared out among several.
void RecordStore::readPlaces(Connection& sql, std::size_t mostReaders)
{
    // Share 0 starts at number 0, so with 10,000 as the last number the three shares begin at 0,
    // 4096 and 8192.
    const std::size_t shares = (m_places.size() - 1) / kNumbersPerShare + 1;
    std::atomic<std::size_t> next = 0;
    std::array<std::atomic<int>, 3> counts{};
    // Run by each reader at once. The counter gives a share to one reader only, so no two write
    // the same entry of `m_places`, and no lock is needed as long as the list isn't resized
    // meanwhile.
    const auto readShares = [&](Connection& connection) {
        // Counted apart and added once at the end, so that the threads don't contend for the
        // shared counts at every row.
        std::array<int, 3> counted{};
        for (std::size_t share; (share = next.fetch_add(1)) < shares;) {
            const std::int64_t first = static_cast<std::int64_t>(share) * kNumbersPerShare;
            for (Rows rows =
                     connection.query("SELECT number, trashed FROM record WHERE number BETWEEN ? AND ?",
                                      first, first + kNumbersPerShare - 1);
                 rows.next();) {
                const std::int64_t number = rows.integer(0);
                // Also keeps the write below within the list.
                Require(number > 0 && number <= lastNumber(), Status::DatabaseDamaged);
                const Place place = rows.integer(1) ? Place::Trash : Place::Library;
                m_places[number] = place;
                ++counted[static_cast<int>(place)];
            }
        }
        for (int place = 0; place < 3; ++place)
            counts[place] += counted[place];
    };

    // hardware_concurrency() may return 0 where it can't tell, hence the lower bound of 1, the
    // calling thread.
    const std::size_t readers =
        std::max<std::size_t>(std::min<std::size_t>({shares / kSharesWorthAThread,
                                                     std::thread::hardware_concurrency(), mostReaders}),
                              1);
    std::vector<std::future<void>> helpers;
    // If reading fails on this thread, the helpers find no further share and soon end. Declared
    // after `helpers`, the guard runs before the futures are destroyed, and those wait for their
    // threads.
    const auto stopHelpers = qScopeGuard([&] { next = shares; });
    for (std::size_t i = 1; i < readers; ++i) {
        helpers.push_back(std::async(std::launch::async, [&] {
            // Without it the others read its share.
            if (const auto reader =
                    GuardOr(std::unique_ptr<Connection>(), [&] { return m_library.file().openReader(); })) {
                const ReadLock lock(*reader);
                readShares(*reader);
            }
        }));
    }
    // This thread takes shares like the others, and reads them all if no helper gets a connection.
    readShares(sql);
    // get() passes on a helper's failure, so the counts below are taken over only when every share
    // was read.
    for (auto& helper : helpers)
        helper.get();
    // What is added to a place is taken from Nowhere, as setPlace() does: 3 records in the library
    // and 2 in the Trash leave Nowhere at -5.
    for (const Place place : {Place::Library, Place::Trash}) {
        m_counts[static_cast<int>(place)] += counts[static_cast<int>(place)];
        m_counts[static_cast<int>(Place::Nowhere)] -= counts[static_cast<int>(place)];
    }
}

// Changes memory only; writing the row is the caller's part. Numbers skipped when the list grows
// are Nowhere: with 5 as the last, placing 8 adds 6 and 7 as such.
void RecordStore::setPlace(std::int64_t number, Place place)
{
    Require(number > 0 && number <= kHighestNumber, Status::DatabaseDamaged);
    if (number > lastNumber())
        m_places.resize(number + 1, Place::Nowhere);
    // The old place loses one and the new one gains one, so the three counts add up to 0.
    // Nowhere's own count is therefore no number of records.
    --m_counts[static_cast<int>(std::exchange(m_places[number], place))];
    ++m_counts[static_cast<int>(place)];
}

std::vector<int> RecordStore::numbers(Place place) const
{
    std::vector<int> numbers;
    numbers.reserve(count(place));
    for (int number = 1; number <= lastNumber(); ++number) {
        if (m_places[number] == place)
            numbers.push_back(number);
    }
    return numbers;
}

// `time` itself is included. The query asks for no order, so callers can't count on an ascending
// list.
std::vector<int> RecordStore::numbersAddedSince(std::int64_t time, Place place) const
{
    std::vector<int> numbers;
    // Where each is, as the library has it: a move stored aside may have yet to reach the file.
    for (Rows rows = m_library.sql().query("SELECT number FROM record WHERE added >= ?", time);
         rows.next();) {
        if (const int number = static_cast<int>(rows.integer(0)); placeOf(number) == place)
            numbers.push_back(number);
    }
    return numbers;
}

// All or nothing: the first id that isn't in `place` fails the whole call. The order of `ids` and
// any duplicates are kept.
std::vector<int> RecordStore::numbersOf(std::span<const RecordId> ids, Place place) const
{
    std::vector<int> numbers;
    numbers.reserve(ids.size());
    for (const RecordId& id : ids) {
        Require(m_library.placeOf(id) == place, Status::NotFound);
        numbers.push_back(id.number);
    }
    return numbers;
}

// The record as it will read once the edits under way are stored. A missing body means NotFound in
// a library open for reading only, but damage in one that can be written, where the place in
// memory said that the record exists.
std::string RecordStore::bytesOf(int number) const
{
    Require(placeOf(number) != Place::Nowhere, Status::NotFound);
    auto bytes = m_library.sql().text("SELECT body FROM record_body WHERE number = ?", number);
    // A reader may find that the program which writes the library has deleted the record.
    Require(bytes || !m_library.isReadOnly(), Status::NotFound);
    if (!bytes || !RecordView::IsIntact(*bytes)) {
        m_library.noteDamaged(number);
        Fail(Status::DatabaseDamaged);
    }
    // Comes after the check, so that changes are laid only over bytes known to be intact.
    if (const auto pending = pendingEdit())
        pending->revise(number, *bytes);
    return std::move(*bytes);
}

// Both dates become the transaction's, whatever the draft held. To keep a record's own dates, pass
// it packed to insertPacked().
int RecordStore::insert(Transaction& transaction, RecordDraft&& record, TermUpdate terms, bool importing)
{
    record.added = record.updated = transaction.now();
    return insertPacked(transaction, record.pack(), terms, importing);
}

int RecordStore::insertPacked(Transaction& transaction, std::string_view bytes, TermUpdate terms,
                              bool importing)
{
    // 0 only fills the place until the overload below gives the record its number.
    RecordView record(0, bytes);
    return insertPacked(transaction, record, terms, importing);
}

int RecordStore::insertPacked(Transaction& transaction, RecordView& record, TermUpdate terms, bool importing)
{
    // Numbers are handed out upwards and gaps aren't filled: if 5 of 1 to 7 was erased, the next
    // is still 8. So the limit can be reached while lower numbers are free.
    Require(lastNumber() < kHighestNumber, Status::ReferenceLimit);
    const int number = lastNumber() + 1;
    record.setNumber(number);
    insertAsItIs(transaction, record, Place::Library, terms, importing);
    return number;
}

// Keeps the record's number and dates. When importing, the row in `record` and the note for sync
// are left out here; insertRows() writes the rows for a whole range of numbers afterwards.
void RecordStore::insertAsItIs(Transaction& transaction, const RecordView& record, Place place,
                               TermUpdate terms, bool importing)
{
    const int number = record.number();
    // First, as it refuses a number out of range before anything is written.
    setPlace(number, place);
    if (!importing) {
        transaction.sql().run("INSERT INTO record VALUES (?, ?, ?)", number, place == Place::Trash,
                              record.added());
    }
    transaction.sql().run("INSERT INTO record_body VALUES (?, ?)", number, Blob{record.bytes()});
    if (!importing)
        m_library.sync().changed(transaction, {SyncItemType::Reference, number}, SyncAction::Content);
    transaction.changes().created.push_back(m_library.idOf(number, place));
    // The empty view stands for the record before, so all its links count as new.
    onSaved(transaction, {}, record, terms);
}

// Written as each record came, between the bodies, the table's inner pages lived long enough for the cache to
// send them to the log before their right neighbours split and wrote them again, and SQLite reads all of the
// log after a page written there again to commit: a million records' commit read back 1.1 GB.
void RecordStore::insertRows(Transaction& transaction, int first, int last)
{
    // Read from memory: a recursive query that counted them out took about twice as long, writing each number
    // into its queue and reading it back.
    std::vector<std::array<std::int64_t, 2>> rows;
    // `first` and `last` are both included: 11 to 13 gives three rows. The 0 in each pair becomes
    // `trashed`, so this suits only records that were put in the library, not in the Trash.
    rows.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t number = first; number <= last; ++number)
        rows.push_back({number, 0});
    transaction.sql().run("INSERT OR FAIL INTO record SELECT first, second, ? FROM number_pairs(?)",
                          transaction.now(), NumberPairs{rows});
}

// A date of 0 or less leaves the present one. Neither sync nor the extensions are told, only the
// listeners to changed records.
void RecordStore::setDates(Transaction& transaction, int number, std::int64_t added, std::int64_t updated)
{
    const std::string oldBytes = bytesOf(number);
    RecordDraft record{RecordView(number, oldBytes)};
    if (added > 0)
        record.added = added;
    if (updated > 0)
        record.updated = updated;
    const std::string bytes = record.pack();
    if (bytes == oldBytes)
        return;
    // The date added is stored twice, in the body and in the column that numbersAddedSince()
    // searches, so both are written together.
    transaction.sql().run("UPDATE record_body SET body = ? WHERE number = ?", Blob{bytes}, number);
    transaction.sql().run("UPDATE record SET added = ? WHERE number = ?", record.added, number);
    transaction.changes().changed.push_back(m_library.idOf(number, placeOf(number)));
}

// Returns false, with nothing written or reported, if `change` leaves every field as it was. Given
// `gathered`, it only adds the sync note to that list, and passing it on to sync is up to the
// caller.
bool RecordStore::edit(Transaction& transaction, int number, TermUpdate terms,
                       const std::function<void(RecordDraft&)>& change, ReferenceChanges* gathered)
{
    const std::string oldBytes = bytesOf(number);
    const RecordView before(number, oldBytes);
    RecordDraft record(before);
    change(record);
    // Also puts the dates right, so it must come before the record is packed.
    const unsigned actions = Revise(before, record, transaction.now());
    if (actions == 0)
        return false;

    const std::string bytes = record.pack();
    transaction.sql().run("UPDATE record_body SET body = ? WHERE number = ?", Blob{bytes}, number);
    if (gathered)
        gathered->push_back({number, actions});
    else
        m_library.sync().changed(transaction, {SyncItemType::Reference, number}, actions);
    transaction.changes().changed.push_back(m_library.idOf(number, placeOf(number)));
    onSaved(transaction, before, RecordView(number, bytes), terms);
    return true;
}

unsigned RecordStore::Revise(const RecordView& before, RecordDraft& record, std::int64_t now)
{
    const unsigned actions =
        actionsOf(before, record.differencesFrom(before), record.text(Field::FileAttachments));
    if (actions == 0)
        return 0;
    // Whatever the caller did to the dates of the draft is overwritten: the date added never
    // changes by an edit.
    record.added = before.added();
    record.updated = updatedAt(before, actions, now);
    return actions;
}

// For one set of values laid over many records: only `fields` are taken from `values`, the rest
// from `before`. `bytes` is left untouched when 0 is returned, so callers must look at the result
// first.
unsigned RecordStore::Revise(const RecordView& before, const RecordDraft& values,
                             std::span<const Field> fields, std::int64_t now, std::string& bytes)
{
    const unsigned actions = actionsOf(before, values.differencesOver(before, fields),
                                       std::ranges::find(fields, Field::FileAttachments) != fields.end()
                                           ? values.text(Field::FileAttachments)
                                           : before.text(Field::FileAttachments));
    if (actions != 0)
        bytes = values.packOver(before, fields, before.added(), updatedAt(before, actions, now));
    return actions;
}

// Both overloads take the time once, so that the edit and its change agree: milliseconds for the
// change, whole seconds for the records, as in 5999 and 5.
void RecordStore::editAside(std::vector<int> numbers, PendingEdit::Change change, std::vector<Field> fields,
                            AsideNotes notes)
{
    m_library.requireChangeable();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    editAside(std::make_shared<const PendingEdit>(std::move(numbers), std::move(change), now / 1000,
                                                  std::move(fields)),
              now, std::move(notes));
}

void RecordStore::editAside(std::vector<int> numbers, PendingEdit::Settings settings,
                            std::vector<Field> fields, AsideNotes notes)
{
    m_library.requireChangeable();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    editAside(std::make_shared<const PendingEdit>(std::move(numbers), std::move(settings), now / 1000,
                                                  std::move(fields)),
              now, std::move(notes));
}

// `now` in milliseconds, the pending edit's time.
void RecordStore::editAside(std::shared_ptr<const PendingEdit> pending, std::int64_t now, AsideNotes notes)
{
    OVServices::RecordChanges changes;
    // Those that it leaves as they were among them: which those are, only reading them tells.
    changes.changed.reserve(pending->numbers().size());
    for (const int number : pending->numbers())
        changes.changed.push_back(m_library.idOf(number, placeOf(number)));
    // Pending before the write is handed over, so from here on bytesOf() gives the new values
    // although the file still has the old.
    m_edits.push_back(pending);
    setPending();
    // The function runs later, so it owns what it needs: its share in `pending` keeps the edit
    // alive even after `m_edits` has let go of it.
    m_library.changeAside(
        [pending, source = CacheAhead::Source::Of(m_library),
         noted = std::move(notes.writes)](Connection& sql, std::int64_t nowMilliseconds) {
            // Filled only with records that the edit really changed, unlike the list for the
            // listeners above.
            ReferenceChanges synced;
            ReviseAhead(source, *pending, sql).forEach([&](const ReviseAhead::Revised& record) {
                sql.run("UPDATE record_body SET body = ? WHERE number = ?", Blob{record.bytes},
                        record.number);
                synced.push_back({record.number, record.actions});
            });
            inSlices(synced,
                     [&](const auto slice) { SyncTracker::NoteReferences(sql, nowMilliseconds, slice); });
            if (noted.valid()) {
                for (const NotedAside::Write& write : noted.get())
                    write(sql);
            }
            // Names no groups, since an edit takes no record out of one; moveAside() returns those
            // its records left.
            return std::vector<std::string>();
        },
        std::move(changes), {}, now, {}, pending, std::move(notes.ended));
}

// The lock covers the pointer alone. The caller's copy keeps the edit alive if it ends meanwhile.
std::shared_ptr<const PendingEdit> RecordStore::pendingEdit() const
{
    const std::scoped_lock lock(m_pendingMutex);
    return m_pending;
}

// Finds the edit by its address and does nothing if it isn't there. Called before the write has
// reached the file, it would make bytesOf() show the old values again.
void RecordStore::endPendingEdit(const PendingEdit* edit)
{
    if (std::erase_if(m_edits, [&](const auto& one) { return one.get() == edit; }) > 0)
        setPending();
}

// Of several, a record that more than one changes takes each change in turn, as the file will have them.
void RecordStore::setPending()
{
    std::shared_ptr<const PendingEdit> pending;
    if (m_edits.size() == 1) {
        pending = m_edits.front();
    } else if (m_edits.size() > 1) {
        // Edits of 2 and 5 and of 5 and 9 become one of 2, 5 and 9, which holds the edits in the
        // order they were begun; for 5 that order decides which value stays.
        std::vector<int> numbers;
        for (const auto& edit : m_edits)
            numbers.insert(numbers.end(), edit->numbers().begin(), edit->numbers().end());
        numbers = AscendingNumbers(numbers, lastNumber());
        numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
        pending = std::make_shared<const PendingEdit>(std::move(numbers), m_edits);
    }
    // Taken only once the new edit is built, so readers wait for no more than the exchange of a
    // pointer.
    const std::scoped_lock lock(m_pendingMutex);
    m_pending = std::move(pending);
}

// Every path that writes new contents ends here. Links are updated from the difference between the
// old text and the new, so `before` must be the record as it was stored until now.
void RecordStore::onSaved(Transaction& transaction, const RecordView& before, const RecordView& record,
                          TermUpdate terms)
{
    for (const Field field : kLinkFields)
        UpdateLinks(transaction, record.number(), field, before.text(field), record.text(field));
    for (const auto& extension : m_library.extensions())
        extension->onRecordSaved(transaction, before, record, terms);
}

void RecordStore::move(Transaction& transaction, std::span<const int> numbers, Place to,
                       OVServices::IProgress* progress)
{
    ProgressScope steps(progress, numbers.size(),
                        to == Place::Trash ? "IDS_ENGINE_TRASHING" : "IDS_ENGINE_RESTORING");
    // In order: neighbours share pages, a million places fill the processor's nearer caches, which then pass
    // through them once, and the listeners are given ascending lists.
    const std::vector<int> moving = AscendingNumbers(numbers, lastNumber());
    // Taken before anything moves: an id names the place too, and the listeners are to be told the
    // ids that the records had.
    std::vector<RecordId> left;
    left.reserve(moving.size());
    for (const int number : moving)
        left.push_back(m_library.idOf(number, placeOf(number)));
    // Gathered rather than noted at once, so that placeNotes() can join them with the move. It
    // relies on `left` being ascending.
    ReferenceChanges leavingGroups;
    m_library.groups().removeFromAll(transaction, left, &leavingGroups);
    inSlices(placeNotes(moving, leavingGroups), [&](const auto slice) {
        steps.step(slice.size());
        storePlace(transaction.sql(), slice, to);
        m_library.sync().referencesChanged(transaction, slice);
    });
    // Memory follows only after the statements have succeeded, so a failure above leaves the
    // places as they were. To listeners a move is a deletion in one place and a creation in the
    // other.
    for (std::size_t i = 0; i < moving.size(); ++i) {
        transaction.changes().deleted.push_back(left[i]);
        transaction.changes().created.push_back(m_library.idOf(moving[i], to));
        setPlace(moving[i], to);
    }
}

// The reverse order of move(): places and groups change in memory at once and the file follows.
// The records must all be in the other place, which is taken for granted in forming their old ids.
void RecordStore::moveAside(std::span<const int> numbers, Place to)
{
    m_library.requireChangeable();
    const std::vector<int> moving = AscendingNumbers(numbers, lastNumber());
    const Place from = to == Place::Trash ? Place::Library : Place::Trash;
    OVServices::RecordChanges changes;
    changes.deleted = IdsOf(m_library.keyOf(from), moving);
    changes.created = IdsOf(m_library.keyOf(to), moving);
    // Only the library's records are members of groups. What a failure would read again of the stored ones,
    // it gives back to the others.
    std::vector<std::string> leftGroups;
    GroupStore::PlainRows plain;
    Library::LostMembers lost;
    if (to == Place::Trash) {
        leftGroups = m_library.groups().removeMembers(*CreateInstance<RecordList>(changes.deleted), &lost);
        plain = m_library.groups().plainRows();
    }
    // From here on placeOf() answers with the new place, ahead of the `trashed` column.
    for (const int number : moving)
        setPlace(number, to);
    m_library.changeAside(
        [moving, to, plain = std::move(plain)](Connection& sql, std::int64_t nowMilliseconds) {
            // Stays empty when restoring, and placeNotes() then notes the Trash action alone.
            GroupStore::Leaving leaving;
            if (to == Place::Trash)
                leaving = GroupStore::LeaveGroups(sql, moving, plain);
            inSlices(placeNotes(moving, leaving.records), [&](const auto slice) {
                storePlace(sql, slice, to);
                SyncTracker::NoteReferences(sql, nowMilliseconds, slice);
            });
            return leaving.groups;
        },
        std::move(changes), std::move(leftGroups), QDateTime::currentMSecsSinceEpoch(), std::move(lost));
}

// Removes the records for good, with their links and memberships. Their numbers stay in the list
// as Nowhere and so aren't given to new records.
void RecordStore::erase(Transaction& transaction, std::span<const int> numbers,
                        OVServices::IProgress* progress)
{
    ProgressScope steps(progress, numbers.size(), "IDS_ENGINE_DELETING");
    std::vector<RecordId> left;
    for (const int number : numbers) {
        steps.step();
        transaction.sql().run("DELETE FROM record WHERE number = ?", number);
        transaction.sql().run("DELETE FROM record_body WHERE number = ?", number);
        DropLinks(transaction, number);
        // Before setPlace(), after which placeOf() would no longer tell where the record was.
        left.push_back(m_library.idOf(number, placeOf(number)));
        transaction.changes().deleted.push_back(left.back());
        setPlace(number, Place::Nowhere);
    }
    // Once for all the records, with the ids they had before they went.
    m_library.groups().removeFromAll(transaction, left);
    for (const int number : numbers)
        m_library.sync().referenceDeleted(transaction, number);
    for (const auto& extension : m_library.extensions())
        extension->onRecordsDeleted(transaction, numbers);
}

} // namespace Engine
