/*
 * Wraps one database of the engine for a test, with free functions that read records and alter
 * closed library files. Single records are written whole: a QMRecord is built or loaded, changed,
 * and stored by StoreXML, while addAll() goes through the import. The status of engine calls goes
 * to ThrowOnError, except for the close in the destructor. RunSql() and MakeFirstVersion() reach
 * the file through SQLite directly, so close() belongs before them and reopen() after.
 */
#include "support/engine/TestLibrary.h"

#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "support/engine/TestEngine.h"

#include <sqlite3.h>

#include <stdexcept>

using namespace OVServices;

QMRecord MakeRecord(FieldTexts fields, RefType type)
{
    QMRecord record;
    record.SetReferenceType(type);
    for (const auto& [field, text] : fields)
        record.SetField(field, text);
    return record;
}

TestLibrary::TestLibrary(const std::string& name) : m_path(m_folder / (name + ".qmk"))
{
    BindTestEngine();
    ThrowOnError(GetDatabaseService()->CreateDatabase(m_path.utf8(), m_database));
}

TestLibrary::~TestLibrary()
{
    // The result is dropped because an exception leaving a destructor would end the program. This
    // runs before m_folder is destroyed, so the database closes while its folder object still
    // exists.
    if (m_database)
        (void)m_database->Close(); // The test may have closed it.
}

RecordId TestLibrary::add(const QMRecord& record)
{
    return StoreXML(*m_database, {}, record, false);
}

CBasePtr<IRecordList> TestLibrary::addAll(std::span<const QMRecord> records)
{
    // An empty span still gives a complete document, the opening followed by the closing.
    std::string xml(RecordXml::kExportOpening);
    for (const QMRecord& record : records)
        AppendRecordXml(xml, record);
    xml += RecordXml::kExportClosing;
    CBasePtr<IRecordList> added;
    ThrowOnError(m_database->ImportRecords(xml, nullptr, added));
    return added;
}

void TestLibrary::change(const RecordId& id, FieldTexts fields)
{
    // Starts from the stored record because StoreXML is given a whole record, not just the changed
    // fields.
    QMRecord record = RecordOf(id);
    for (const auto& [field, text] : fields)
        record.SetField(field, text);
    StoreXML(*m_database, id, record, false);
}

void TestLibrary::attach(const RecordId& id, const CPath& file)
{
    CBasePtr<Quillmark::IPdfCollection> files;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*m_database, files));
    // The edit begins with the field's present text, so that links already there are part of what
    // is written back below.
    Quillmark::IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
    ThrowOnError(files->AddLink({file.utf8()}, true, {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
    change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
}

CBasePtr<IRecordList> TestLibrary::all() const
{
    CBasePtr<IRecordList> records;
    ThrowOnError(m_database->GetAllRecords(records));
    return records;
}

CBasePtr<IDatabase> TestLibrary::trash() const
{
    CBasePtr<IDatabase> trash;
    ThrowOnError(m_database->GetSecondaryDatabase(trash));
    return trash;
}

void TestLibrary::close()
{
    // Emptied before Close() is called, so a second close() does nothing, and the destructor
    // doesn't close again even when this one throws.
    if (const auto database = std::exchange(m_database, nullptr))
        ThrowOnError(database->Close());
}

void TestLibrary::reopen(bool readOnly)
{
    close();
    ThrowOnError(
        GetDatabaseService()->OpenDatabase(m_path.utf8(), {.readOnly = readOnly}, nullptr, m_database));
}

QMRecord RecordOf(const RecordId& id)
{
    QMRecord record;
    LoadXML(id, record);
    return record;
}

std::string TextOf(const RecordId& id, Field field)
{
    return Common::ToUTF8(RecordOf(id).GetField(field).text());
}

std::vector<std::string> TextsOf(const IRecordList& records, Field field)
{
    std::vector<std::string> texts;
    for (const RecordId& id : records.GetRecordIDs())
        texts.push_back(TextOf(id, field));
    return texts;
}

std::vector<RecordId> IdsOf(const IRecordList& records)
{
    const auto ids = records.GetRecordIDs();
    return {ids.begin(), ids.end()};
}

CBasePtr<IRecordList> ListOf(const std::vector<RecordId>& ids)
{
    return GetDatabaseService()->CreateRecordList(ids);
}

void OVServices::PrintTo(const RecordId& id, std::ostream* out)
{
    *out << RecordIdToText(id);
}

void OVServices::PrintTo(Status status, std::ostream* out)
{
    *out << static_cast<int>(status);
}

void RunSql(const CPath& library, const char* sql)
{
    sqlite3* database = nullptr;
    const bool opened = sqlite3_open(library.utf8().c_str(), &database) == SQLITE_OK;
    // The statements run in turn up to the first that fails. Those before it stay done, unless the
    // SQL opens a transaction itself.
    const int result = opened ? sqlite3_exec(database, sql, nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
    // SQLite can hand out a handle even when opening fails, so it is closed in either case, and
    // before the throw.
    sqlite3_close(database);
    if (result != SQLITE_OK)
        throw std::runtime_error("SQL failed on " + library.utf8() + ": " + sql);
}

void MakeFirstVersion(const CPath& library)
{
    // Indexes go before the columns they may use, since SQLite refuses to drop an indexed column.
    // Whole numbers divide without a remainder, so 1700000000123 becomes 1700000000. The version
    // number is set last, so a failure on the way leaves it as it was. A second run on the same
    // converted file fails at the first DROP TABLE.
    RunSql(library,
           "DROP TABLE computed_list; DROP TABLE sync_activity; ALTER TABLE sync_item DROP COLUMN "
           "revision; DROP INDEX sync_item_by_sent_guid; ALTER TABLE sync_item DROP COLUMN sent_guid;"
           " DROP INDEX group_member_by_record; DROP INDEX sync_item_unsent; DROP INDEX "
           "sync_item_changed; DROP INDEX sync_item_flagged; ALTER TABLE sync_item DROP COLUMN "
           "synced_checksum; DROP TABLE sync_fields; DROP TABLE sync_gone;"
           " UPDATE sync_item SET changed_at = changed_at / 1000, groups_at = groups_at / 1000,"
           " read_status_at = read_status_at / 1000, rating_at = rating_at / 1000,"
           " trash_at = trash_at / 1000;"
           " UPDATE sync_tombstone SET deleted_at = deleted_at / 1000;"
           " UPDATE record_group SET modified = modified / 1000;"
           " UPDATE group_set SET modified = modified / 1000;"
           " PRAGMA user_version = 1");
}
