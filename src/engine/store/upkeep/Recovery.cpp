/*
 * Builds a new library from a damaged one by two routes: most tables are copied through SQL, while
 * records are picked out of the raw pages and inserted one by one. The tables are written before
 * the new library is opened, the records afterwards through its own store. Rows that refer to
 * records are therefore there before the records are, and those whose record never turned up are
 * deleted at the end. Attached files come last, chosen by the links of the saved records.
 */
#include "engine/store/upkeep/Recovery.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/LibraryFile.h"
#include "engine/store/sql/Schema.h"
#include "engine/store/upkeep/LibraryCopy.h"
#include "engine/store/upkeep/LibraryFiles.h"
#include "engine/store/upkeep/PageSalvager.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/identity/Uuid.h"

#include <QTemporaryDir>

using OVServices::IProgress;

namespace Engine {

namespace {

// They follow from the records that are saved. Every other table is copied as far as it can be read.
constexpr std::string_view kRebuiltTables[] = {"record", "record_body", "record_link", "computed_list",
                                               "sqlite_sequence"};

// Whatever a failure leaves unread is lost, and the rest goes on.
void asFarAsPossible(const std::function<void()>& read)
{
    (void)Guard(read);
}

// SQLite may write to what it opens, and the last changes may still be in the log: so all work is on a copy.
void makeWorkingCopy(const CPath& source, const CPath& copy)
{
    Require(source.exists(), Status::NotFound);
    // The log goes along under the name that belongs to the copy, or SQLite would not connect the
    // two.
    for (const auto& [from, to] :
         {std::pair(source, copy), {LibraryFile::LogOf(source), LibraryFile::LogOf(copy)}}) {
        if (from.exists()) {
            RequireWritten(CFileUtils::copy(from, to));
            // A copy of a read-only file may be read-only too, and the checkpoint has to write to
            // it.
            permissions(to.native(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        }
    }
    // Moves the log's changes into the file itself, as the page salvager reads nothing else. If
    // this fails, the work goes on with the file as it is.
    asFarAsPossible(
        [&] { Connection(copy, Connection::Mode::ReadWrite).execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
}

void copyOtherTables(Connection& damaged, Connection& fresh)
{
    std::vector<std::string> tables;
    // The names come from the new schema, so a table that only the damaged file has is left
    // behind.
    for (Rows rows = fresh.query("SELECT name FROM sqlite_schema WHERE type = 'table'"); rows.next();) {
        if (std::ranges::find(kRebuiltTables, rows.text(0)) == std::end(kRebuiltTables))
            tables.emplace_back(rows.text(0));
    }
    fresh.execute("BEGIN");
    // Each table has a guard of its own, so one that can't be read doesn't keep the next from
    // being copied.
    for (const std::string& table : tables)
        asFarAsPossible([&] { fresh.copyRows(damaged, table); });
    // Garbage in these would keep the new library from opening.
    fresh.run("UPDATE library SET last_number = 0 WHERE last_number NOT BETWEEN 0 AND ?",
              RecordStore::kHighestNumber);
    fresh.run("UPDATE library SET id = ? WHERE length(id) = 0", NewUuidText());
    fresh.execute("COMMIT");
}

int salvageRecords(const CPath& file, Connection& damaged, Library& library, IProgress* progress)
{
    std::unordered_set<std::int64_t> trashed;
    // If reading breaks off, the numbers found so far count, and any other trashed record that is
    // salvaged comes back outside the trash.
    asFarAsPossible([&] {
        for (Rows rows = damaged.query("SELECT number FROM record WHERE trashed"); rows.next();)
            trashed.insert(rows.integer(0));
    });

    RecordStore& records = library.records();
    Transaction transaction(library);
    const auto save = [&](std::int64_t number, std::string_view bytes) {
        // The range is tested before the number is narrowed to int. The pages may hold a record
        // more than once, and the first one found stays: with number 7 on pages 12 and 40, the one
        // from page 12 is inserted and the other is passed over.
        if (number <= 0 || number > RecordStore::kHighestNumber ||
            records.placeOf(static_cast<int>(number)) != Place::Nowhere)
            return;
        records.insertAsItIs(transaction, RecordView(static_cast<int>(number), bytes),
                             trashed.contains(number) ? Place::Trash : Place::Library, TermUpdate::No);
    };
    PageSalvager salvager(file);
    ProgressScope steps(progress, salvager.pageCount(), "IDS_ENGINE_RECOVERING");
    for (std::size_t page = 1; page <= salvager.pageCount(); ++page) {
        steps.step();
        salvager.readRecords(page, save);
    }

    // These tables were copied before it was known which records could be saved. Members must be
    // records outside the trash, in a group that exists; sync items may also belong to trashed
    // records. Items with record 0 stand for groups and group sets, so the test on record leaves
    // them alone.
    transaction.sql().execute(
        "DELETE FROM group_member WHERE record NOT IN (SELECT number FROM record WHERE NOT trashed)"
        "  OR group_row NOT IN (SELECT row FROM record_group);"
        "DELETE FROM group_rule WHERE group_row NOT IN (SELECT row FROM record_group);"
        "DELETE FROM sync_item WHERE record > 0 AND record NOT IN (SELECT number FROM record)");
    SyncTracker::Purge(transaction);
    transaction.commit();
    return records.count(Place::Library) + records.count(Place::Trash);
}

} // namespace

int RecoverLibrary(const CPath& path, const CPath& newPath, IProgress* progress)
{
    // Beside the new library, where there must be room for one of this size anyway.
    const QTemporaryDir workFolder(
        (newPath.canonical().get_item(CPath::item_parent) / ".qm-XXXXXX").qstring());
    Require(workFolder.isValid(), Status::WritePermission);
    const CPath copy = workFolder.filePath("damaged");
    // The records may be in the snapshot, so that is the file copied where the library's own is
    // empty.
    makeWorkingCopy(FileWithRecords(path), copy);
    Connection damaged(copy, Connection::Mode::Immutable);
    asFarAsPossible(
        [&] { damaged.execute("PRAGMA writable_schema = ON"); }); // Lets it read a file that is cut short.

    int recovered = 0;
    const auto write = [&](const CPath& file) {
        Connection fresh(file, Connection::Mode::Create);
        CreateSchema(fresh);
        // Must be finished before Library::Open below, which needs the repaired library row.
        copyOtherTables(damaged, fresh);
    };
    CreateLibraryFiles(newPath, write, [&] {
        const CBasePtr<Library> library = Library::Open(newPath);
        // Takes the copy twice: as a file for its pages, and as a connection for what is in the
        // trash.
        recovered = salvageRecords(copy, damaged, *library, progress);
        // From the original's data folder, as the working copy has only the file and its log.
        CopyUsedFiles(DataFolder(path), *library, progress);
    });
    return recovered;
}

} // namespace Engine
