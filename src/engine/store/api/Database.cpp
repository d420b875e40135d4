/*
 * Answers for one place of a library by passing each call on to the library or its records. Work
 * that may throw runs inside Guard, whose Status goes back to the caller, and records go out as
 * lists of ids that carry the key of their place. Imports and copies gather their records in a
 * RecordImporter and commit them at the end, while deletions and smaller moves run in a
 * Transaction of their own.
 */
#include "engine/store/api/Database.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/query/Query.h"
#include "engine/store/api/Groups.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Utf8.h"

using namespace OVServices;

namespace Engine {

DatabaseKey Database::GetKey() const
{
    return m_library.keyOf(m_place);
}

std::string Database::GetLibraryID() const
{
    return m_library.id();
}

std::string Database::GetPath() const
{
    return m_library.path().utf8();
}

std::string Database::GetDataFolder() const
{
    return m_library.dataFolder().path().utf8();
}

bool Database::IsReadOnly() const
{
    return m_library.isReadOnly() || m_library.isMemberReadOnly();
}

bool Database::IsTrash() const
{
    return m_place == Place::Trash;
}

bool Database::IsBusy() const
{
    return m_library.isBusy();
}

std::int64_t Database::GetChangeCount() const
{
    return m_library.changeCount();
}

int Database::GetRecordCount() const
{
    // Damaged records are left out here as in GetAllRecords: 10 records of which 2 are damaged
    // count as 8. A closed library counts 0.
    return m_library.isOpen() ? m_library.records().count(m_place) - m_library.damagedCount(m_place) : 0;
}

Status Database::GetAllRecords(CBasePtr<IRecordList>& records)
{
    return Guard([&] {
        std::vector<int> numbers = m_library.records().numbers(m_place);
        m_library.leaveOutDamaged(numbers);
        records = CreateInstance<RecordList>(IdsOf(GetKey(), numbers));
    });
}

Status Database::GetDamagedRecords(CBasePtr<IRecordList>& records)
{
    return Guard(
        [&] { records = CreateInstance<RecordList>(IdsOf(GetKey(), m_library.damagedIn(m_place))); });
}

Status Database::GetRecordID(int number, RecordId& id)
{
    return Guard([&] {
        // Only the place that holds the record now gives its id: the number of a record in the
        // Trash, asked of the library proper, is NotFound.
        Require(m_library.records().placeOf(number) == m_place, Status::NotFound);
        id = m_library.idOf(number, m_place);
    });
}

Status Database::Search(std::string_view queryXml, const IRecordList* scope, IProgress* progress,
                        CBasePtr<IRecordList>& found)
{
    return Guard([&] {
        found = CreateInstance<RecordList>(
            SearchRecords(m_library, m_place, Query::Parse(queryXml), scope, progress));
    });
}

Status Database::ImportRecords(std::string_view recordsXml, IProgress* progress,
                               CBasePtr<IRecordList>& imported)
{
    return Guard([&] {
        RecordImporter importer(*this);
        {
            // The block ends the progress of the reading before the commit starts.
            ProgressScope steps(progress, recordsXml.size(), "IDS_ENGINE_IMPORTING");
            std::int64_t reported = 0;
            RecordXmlReader reader([&](QMRecord&& record) {
                importer.add(RecordDraft(record), FilesOfSource(record));
                const std::int64_t read = reader.bytesRead();
                // The total is in bytes, and so are the steps: when the reader stands at 400 bytes
                // after one record and at 1000 after the next, the steps are 400 and 600.
                steps.step(read - std::exchange(reported, read));
                return true;
            });
            // Throws before the commit is reached, so text that breaks off after 50 good records
            // doesn't get those 50 committed.
            Require(reader.read(recordsXml) == RecordXmlReader::Result::Ok, Status::ConversionError);
        }
        imported = importer.commit();
    });
}

Status Database::CopyRecords(const IRecordList& records, IProgress* progress, CBasePtr<IRecordList>& copies)
{
    return Guard([&] {
        const auto sources = records.Copy();
        RecordImporter importer(*this);
        for (ProgressScope steps(progress, sources->GetCount(), "IDS_ENGINE_COPYING");
             const RecordId& id : sources->GetRecordIDs()) {
            steps.step();
            // Each id leads to its own library, so one list may draw on several, and the files are
            // looked for in the data folder of the library that the record comes from.
            const Library& source = Library::Holding(id);
            importer.add(source.records().load(id.number), FilesIn(source.dataFolder()));
        }
        copies = importer.commit();
    });
}

Status Database::DeleteRecords(const IRecordList& records, IProgress* progress)
{
    return Guard([&] {
        // Comes before the numbers are read, because its constructor waits for a change stored
        // aside, which may still alter where the records are.
        Transaction transaction(m_library);
        const std::vector<int> numbers = m_library.records().numbersOf(records.GetRecordIDs(), m_place);
        m_library.records().erase(transaction, numbers, progress);
        transaction.commit();
    });
}

Status Database::GetSecondaryDatabase(CBasePtr<IDatabase>& trash)
{
    if (!m_library.isOpen())
        return Status::DatabaseError;
    // Asked of the Trash, this gives the Trash itself and not the library proper.
    trash = &m_library.database(Place::Trash);
    return Status::Ok;
}

Status Database::MoveToTrash(const IRecordList& records, IProgress* progress, CBasePtr<IRecordList>& trashed)
{
    return move(records, Place::Trash, progress, trashed);
}

Status Database::RestoreFromTrash(const IRecordList& records, IProgress* progress,
                                  CBasePtr<IRecordList>& restored)
{
    return move(records, Place::Library, progress, restored);
}

Status Database::move(const IRecordList& records, Place to, IProgress* progress, CBasePtr<IRecordList>& moved)
{
    return Guard([&] {
        m_library.awaitChangeAside(); // Which may take back where the records are.
        // Worked out from the target and not from m_place, so a move does the same whichever of
        // the two databases it is called on.
        const Place from = to == Place::Trash ? Place::Library : Place::Trash;
        const std::vector<int> numbers = m_library.records().numbersOf(records.GetRecordIDs(), from);
        // Counts the records found in the place they leave, not the length of the list given. From
        // kStoredAsideFrom on, that number included, the move goes aside if the library can do so
        // now; otherwise it is made and committed here.
        if (numbers.size() >= RecordStore::kStoredAsideFrom && m_library.canChangeAside()) {
            m_library.records().moveAside(numbers, to);
        } else {
            Transaction transaction(m_library);
            m_library.records().move(transaction, numbers, to, progress);
            transaction.commit();
        }
        // The records keep their numbers, but their ids now carry the key of the new place.
        moved = CreateInstance<RecordList>(IdsOf(m_library.keyOf(to), numbers));
    });
}

Status Database::GetGroups(CBasePtr<IGroups>& groups)
{
    return Guard([&] {
        Require(m_library.isOpen(), Status::DatabaseError);
        groups = CreateInstance<Groups>(m_library);
    });
}

void Database::AddNotifyCallback(CBasePtr<IDatabaseNotifyCallback> callback)
{
    // The place is not passed on, so it makes no difference whether a listener is added through
    // the library proper or through its Trash.
    m_library.addListener(std::move(callback));
}

Status Database::Flush()
{
    return Guard([&] { m_library.flush(); });
}

Status Database::SetSyncDeferred(bool deferred)
{
    return Guard([&] { m_library.setSyncDeferred(deferred); });
}

Status Database::SyncCommitted()
{
    return Guard([&] { m_library.syncCommitted(); });
}

Status Database::Close()
{
    // This object lives as long as its library. Should closing drop the last other reference, this
    // one keeps both alive until Guard has returned.
    const CBasePtr<Library> keepAlive = &m_library;
    return Guard([&] { m_library.close(); });
}

Status Database::CloseAside()
{
    const CBasePtr<Library> keepAlive = &m_library;
    return Guard([&] { m_library.close(true); });
}

} // namespace Engine
