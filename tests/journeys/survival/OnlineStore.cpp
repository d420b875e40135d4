/*
 * Reads the sync server's SQLite file and a library through its own interfaces, and turns both
 * into the same sorted file lists so that tests can compare them with plain equality. The server
 * side goes through a read-only statement wrapper, and expunged items are left out. The library
 * side walks the records of the library and its Trash and measures their attachments on disk.
 */
#include "journeys/survival/OnlineStore.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IPdfCollection.h"
#include "support/engine/TestLibrary.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

#include <sqlite3.h>

namespace {

// One statement run on the server's database, opened to read.
class Query {
public:
    Query(const CPath& database, const char* sql)
    {
        if (sqlite3_open_v2(database.utf8().c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        // Steps that meet a lock held by the running server retry for up to ten seconds.
        sqlite3_busy_timeout(m_db, 10'000);
    }
    ~Query()
    {
        // The statement goes first, because sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    // A copy would finalize and close the same handles a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may be gone by the first
        // step.
        sqlite3_bind_text(m_statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    bool next() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    std::string text(int column) const
    {
        // SQL NULL arrives as a null pointer and is returned as an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return bytes ? bytes : "";
    }
    std::int64_t number(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

OnlineStore::File OnlineStore::File::Of(const CPath& path)
{
    const auto crc = Orvane::CP::CalculateCRC32Sum(path);
    // A CRC of 0xbeef becomes "0000beef". A size that can't be read is -1.
    return {path.get_item(CPath::item_name).utf8(), Orvane::CP::CFileUtils::size(path).value_or(-1),
            crc ? QString::number(*crc, 16).rightJustified(8, '0').toStdString() : "unreadable"};
}

std::vector<OnlineStore::FileItem> OnlineStore::fileItems() const
{
    Query query(m_database, "SELECT guid, owner, usn, name, size, checksum FROM items"
                            " WHERE kind = 'file' AND expunged = 0 ORDER BY usn");
    std::vector<FileItem> items;
    while (query.next())
        items.push_back(
            {query.text(0), query.text(1), query.number(2), {query.text(3), query.number(4), query.text(5)}});
    return items;
}

std::vector<OnlineStore::File> OnlineStore::files() const
{
    std::vector<File> files;
    for (const FileItem& item : fileItems())
        files.push_back(item.file);
    // Replaces the usn order with name, size, checksum, the order AllFiles also uses.
    std::ranges::sort(files);
    return files;
}

std::map<std::string, OnlineStore::Reference> OnlineStore::references() const
{
    // The values are pairs, so ["title","Wings"] yields Wings. A missing title is NULL and ends up
    // empty, and a missing record number becomes 0.
    Query query(m_database, "SELECT guid, json_extract(content, '$.foreignKeys.quillmarkRecordId'),"
                            " (SELECT json_extract(value, '$[1]') FROM json_each(content, '$.content.values')"
                            "  WHERE json_extract(value, '$[0]') = 'title'),"
                            " json_extract(content, '$.state.deleted')"
                            " FROM items WHERE kind = 'reference' AND expunged = 0");
    std::map<std::string, Reference> references;
    while (query.next())
        references[query.text(0)] = {query.number(1), query.text(2), query.number(3) != 0};
    return references;
}

int OnlineStore::count(const std::string& kind) const
{
    Query query(m_database, "SELECT count(*) FROM items WHERE kind = ? AND expunged = 0");
    query.bind(kind);
    return query.next() ? static_cast<int>(query.number(0)) : 0;
}

std::map<std::string, std::vector<OnlineStore::File>> FilesByTitle(OVServices::IDatabase& library)
{
    using namespace OVServices;
    CBasePtr<Quillmark::IPdfCollection> collection;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(library, collection));
    std::map<std::string, std::vector<OnlineStore::File>> files;
    CBasePtr<IDatabase> trash;
    ThrowOnError(library.GetSecondaryDatabase(trash));
    for (IDatabase* each : {&library, trash.get()}) {
        CBasePtr<IRecordList> all;
        ThrowOnError(each->GetAllRecords(all));
        for (const RecordId& id : IdsOf(*all)) {
            // Makes the entry even for a record without files, so its title still counts. Records
            // that share a title share one list.
            auto& of = files[TextOf(id, Field::Title)];
            // Links with an empty path, such as web addresses, have no file to measure.
            for (const auto& link : collection->GetLinks(TextOf(id, Field::FileAttachments)))
                if (!link.path.empty())
                    of.push_back(OnlineStore::File::Of(link.path));
            std::ranges::sort(of);
        }
    }
    return files;
}

std::vector<OnlineStore::File> AllFiles(OVServices::IDatabase& library)
{
    std::vector<OnlineStore::File> all;
    for (const auto& [title, files] : FilesByTitle(library))
        all.insert(all.end(), files.begin(), files.end());
    // The lists arrive in title order, so they are sorted again as one; equal files stay as
    // duplicates.
    std::ranges::sort(all);
    return all;
}
