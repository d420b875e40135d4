#include "engine/store/records/RecordStore.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/groups/GroupStore.h"

namespace Engine {

namespace {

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

} // namespace

void RecordStore::reload()
{
    Connection& sql = m_library.sql();
    m_places.assign(1, Place::Nowhere);
    m_counts = {};
    if (const std::int64_t last = sql.integer("SELECT last_number FROM library").value_or(0))
        setPlace(last, Place::Nowhere);
    for (Rows rows = sql.query("SELECT number, trashed FROM record"); rows.next();)
        setPlace(rows.integer(0), rows.integer(1) ? Place::Trash : Place::Library);
}

void RecordStore::setPlace(std::int64_t number, Place place)
{
    Require(number > 0 && number <= kHighestNumber, Status::DatabaseDamaged);
    if (number > lastNumber())
        m_places.resize(number + 1, Place::Nowhere);
    --m_counts[static_cast<int>(std::exchange(m_places[number], place))];
    ++m_counts[static_cast<int>(place)];
}

Place RecordStore::placeOf(int number) const
{
    return number > 0 && number <= lastNumber() ? m_places[number] : Place::Nowhere;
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

std::vector<int> RecordStore::numbersAddedSince(std::int64_t time, Place place) const
{
    std::vector<int> numbers;
    for (Rows rows = m_library.sql().query("SELECT number FROM record WHERE added >= ? AND trashed = ?", time,
                                           place == Place::Trash);
         rows.next();)
        numbers.push_back(static_cast<int>(rows.integer(0)));
    return numbers;
}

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
    return std::move(*bytes);
}

int RecordStore::insert(Transaction& transaction, RecordDraft&& record, TermUpdate terms)
{
    Require(lastNumber() < kHighestNumber, Status::ReferenceLimit);
    const int number = lastNumber() + 1;
    record.added = record.updated = transaction.now();
    insertAsItIs(transaction, RecordView(number, record.pack()), Place::Library, terms);
    return number;
}

void RecordStore::insertAsItIs(Transaction& transaction, const RecordView& record, Place place,
                               TermUpdate terms)
{
    const int number = record.number();
    setPlace(number, place);
    transaction.sql().run("INSERT INTO record VALUES (?, ?, ?)", number, place == Place::Trash,
                          record.added());
    transaction.sql().run("INSERT INTO record_body VALUES (?, ?)", number, Blob{record.bytes()});
    m_library.sync().changed(transaction, {SyncItemType::Reference, number}, SyncAction::Content);
    transaction.changes().created.push_back(m_library.idOf(number, place));
    onSaved(transaction, {}, record, terms);
}

bool RecordStore::edit(Transaction& transaction, int number, TermUpdate terms,
                       const std::function<void(RecordDraft&)>& change)
{
    const std::string oldBytes = bytesOf(number);
    const RecordView before(number, oldBytes);
    RecordDraft record(before);
    change(record);

    unsigned actions = 0;
    for (const Field field : record.differencesFrom(before))
        actions |= syncActionOf(field);
    if (actions == 0)
        return false;
    record.added = before.added();
    record.updated =
        actions & ~(SyncAction::ReadStatus | SyncAction::Rating) ? transaction.now() : before.updated();

    const std::string bytes = record.pack();
    transaction.sql().run("UPDATE record_body SET body = ? WHERE number = ?", Blob{bytes}, number);
    m_library.sync().changed(transaction, {SyncItemType::Reference, number}, actions);
    transaction.changes().changed.push_back(m_library.idOf(number, placeOf(number)));
    onSaved(transaction, before, RecordView(number, bytes), terms);
    return true;
}

void RecordStore::onSaved(Transaction& transaction, const RecordView& before, const RecordView& record,
                          TermUpdate terms)
{
    for (const Field field : kLinkFields)
        UpdateLinks(transaction, record.number(), field, before.text(field), record.text(field));
    for (const auto& extension : m_library.extensions())
        extension->onRecordSaved(transaction, record, terms);
}

void RecordStore::move(Transaction& transaction, std::span<const int> numbers, Place to,
                       OVServices::IProgress* progress)
{
    ProgressScope steps(progress, numbers.size(),
                        to == Place::Trash ? "IDS_ENGINE_TRASHING" : "IDS_ENGINE_RESTORING");
    std::vector<int> inOrder(numbers.begin(), numbers.end());
    std::ranges::sort(inOrder); // Neighbours share pages.
    for (const int number : inOrder) {
        steps.step();
        transaction.sql().run("UPDATE record SET trashed = ? WHERE number = ?", to == Place::Trash, number);
        m_library.sync().changed(transaction, {SyncItemType::Reference, number}, SyncAction::Trash);
    }
    std::vector<RecordId> left;
    for (const int number : numbers) {
        left.push_back(m_library.idOf(number, placeOf(number)));
        transaction.changes().deleted.push_back(left.back());
        transaction.changes().created.push_back(m_library.idOf(number, to));
        setPlace(number, to);
    }
    m_library.groups().removeFromAll(transaction, left);
}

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
        left.push_back(m_library.idOf(number, placeOf(number)));
        transaction.changes().deleted.push_back(left.back());
        setPlace(number, Place::Nowhere);
    }
    m_library.groups().removeFromAll(transaction, left);
    for (const int number : numbers)
        m_library.sync().referenceDeleted(transaction, number);
    for (const auto& extension : m_library.extensions())
        extension->onRecordsDeleted(transaction, numbers);
}

} // namespace Engine
