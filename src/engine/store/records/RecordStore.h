#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/store/Library.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/records/PendingEdit.h"

#include <memory>
#include <mutex>
#include <span>

namespace Engine {

// Numbers of the library, each once. A few are sorted; more are marked, a bit for each number up to the last,
// and read in order, in time that grows as they and the library do, where a sort's grows faster.
std::vector<int> AscendingNumbers(std::span<const int> numbers, int last);

// A library's records, by number. Only where each record is stays in memory, a byte for each.
class RecordStore {
public:
    // Far more than a lifetime's references; it keeps a damaged number from asking for gigabytes.
    static constexpr std::int64_t kHighestNumber = 100'000'000;

    explicit RecordStore(Library& library) : m_library(library) {}
    // At opening and after a rollback.
    void reload();

    Place placeOf(int number) const
    {
        return number > 0 && number <= lastNumber() ? m_places[number] : Place::Nowhere;
    }
    int count(Place place) const { return m_counts[static_cast<int>(place)]; }
    int lastNumber() const { return static_cast<int>(m_places.size()) - 1; }
    // Both in ascending order.
    std::vector<int> numbers(Place place) const;
    std::vector<int> numbersAddedSince(std::int64_t time, Place place) const;
    // Of a list whose records must all be in that place; throws NotFound for one that isn't.
    std::vector<int> numbersOf(std::span<const RecordId> ids, Place place) const;

    // The bytes for a RecordView, in one row fetch. Throws NotFound or DatabaseDamaged.
    std::string bytesOf(int number) const;
    RecordDraft load(int number) const { return RecordDraft(RecordView(number, bytesOf(number))); }

    // Gives the record the next number and the transaction's time. The draft stays the caller's to free. With
    // `importing`, sync's note of the new record and its row in `record` are the caller's, to make with those
    // of others once all are stored (SyncTracker::referencesChanged, insertRows).
    int insert(Transaction& transaction, RecordDraft&& record, TermUpdate terms, bool importing = false);
    // As insert, of a record packed ahead (RecordDraft::pack) with the transaction's time as both its dates.
    int insertPacked(Transaction& transaction, std::string_view bytes, TermUpdate terms,
                     bool importing = false);
    // The same, of such a record read ahead too, which is given its number.
    int insertPacked(Transaction& transaction, RecordView& record, TermUpdate terms, bool importing = false);
    // For recovery: the record keeps its number and its dates.
    void insertAsItIs(Transaction& transaction, const RecordView& record, Place place, TermUpdate terms,
                      bool importing = false);
    // The rows in `record` of the records numbered `first` to `last`, which insert or insertPacked stored
    // while importing, in one statement.
    void insertRows(Transaction& transaction, int first, int last);
    // Lets `change` work on the record; false, with nothing written, when it changed nothing. The dates are
    // not the caller's to change, and marking a record read or rating it is no update. With `gathered`, what
    // sync is to note goes there, for the caller to note with others (SyncTracker::referencesChanged).
    bool edit(Transaction& transaction, int number, TermUpdate terms,
              const std::function<void(RecordDraft&)>& change, ReferenceChanges* gathered = nullptr);
    // What a change made of `record`, read as `before`, is noted for sync as, its dates set as they go with
    // it (`now` in seconds): 0 when it changed nothing.
    static unsigned Revise(const RecordView& before, RecordDraft& record, std::int64_t now);
    // The same of a change that sets each of `fields` to the text that `values` has for it, none where it has
    // none, made without a draft of the record: `bytes`, which `before` reads, become the record's as it
    // leaves them, where it changes something.
    static unsigned Revise(const RecordView& before, const RecordDraft& values, std::span<const Field> fields,
                           std::int64_t now, std::string& bytes);
    // As edit of each record, in a change stored aside (Library::changeAside) where the window needn't wait
    // for SQLite, for a change that touches neither terms nor links: the records are changed at once for
    // whatever reads them, through the pending edit, and in the file once the change has committed.
    // `numbers` ascending, each of a record of the library or its Trash; `fields`, those that the change
    // sets, with ReferenceType for the type. What `notes` write goes into the change's own transaction, after
    // the records.
    void editAside(std::vector<int> numbers, PendingEdit::Change change, std::vector<Field> fields,
                   AsideNotes notes = {});
    void editAside(std::vector<int> numbers, PendingEdit::Settings settings, std::vector<Field> fields,
                   AsideNotes notes = {});
    // The changes stored aside that readings of the records apply, in one, until the library has ended them;
    // null when there are none. Any thread.
    std::shared_ptr<const PendingEdit> pendingEdit() const;
    // As the library ends a change aside of `edit`'s.
    void endPendingEdit(const PendingEdit* edit);
    // The record takes the dates that another library gave it, in seconds; 0 leaves one as it is. Nothing of
    // it is noted for sync.
    void setDates(Transaction& transaction, int number, std::int64_t added, std::int64_t updated);
    // How many records a change of many writes in one statement, between steps of its progress.
    static constexpr std::size_t kRecordsPerStatement = 1 << 12;

    // Both take the records out of all groups.
    void move(Transaction& transaction, std::span<const int> numbers, Place to,
              OVServices::IProgress* progress);
    // As move, in a change stored aside (Library::changeAside), where the window needn't wait for SQLite:
    // the records are in their new places at once, for the library and its listeners, and in the file once
    // the change has committed.
    void moveAside(std::span<const int> numbers, Place to);
    // How many records a move or an edit takes for it to be stored aside: fewer are stored sooner than handed
    // over.
    static constexpr std::size_t kStoredAsideFrom = 1024;
    void erase(Transaction& transaction, std::span<const int> numbers, OVServices::IProgress* progress);

private:
    void editAside(std::shared_ptr<const PendingEdit> pending, std::int64_t now, AsideNotes notes);
    void readPlaces(Connection& sql, std::size_t mostReaders);
    void setPlace(std::int64_t number, Place place);
    void onSaved(Transaction& transaction, const RecordView& before, const RecordView& record,
                 TermUpdate terms);

    Library& m_library;
    std::vector<Place> m_places{Place::Nowhere};
    std::array<int, 3> m_counts{};
    // In the order in which they are stored.
    void setPending();
    std::vector<std::shared_ptr<const PendingEdit>> m_edits;
    mutable std::mutex m_pendingMutex;
    std::shared_ptr<const PendingEdit> m_pending;
};

} // namespace Engine
