/*
 * Serves what the program asks about syncing a library: starting a run, listing and settling
 * conflicts, and reading the stored activity feed. Each method finds the Library behind the
 * database and works inside Guard, whose Status it returns; results are assigned last, so that a
 * failure leaves the caller's value as it was. Settling a conflict takes two calls: GetConflicts
 * fetches the server's versions and hands them out as XML, and KeepVersion takes the chosen one
 * back, or null for the library's own.
 */
#include "engine/sync/SyncService.h"

#include "engine/core/Guard.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "engine/sync/DatabaseSync.h"
#include "engine/sync/RecordWire.h"
#include "engine/sync/SyncRun.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"

#include <QScopeGuard>

namespace Engine {

Status SyncService::StartSync(OVServices::IDatabase& database, const Quillmark::SyncAccount& account,
                              CBasePtr<Quillmark::ISyncObserver> observer, CBasePtr<Quillmark::ISyncRun>& run)
{
    return Guard([&] {
        Library& library = Library::Of(database);
        library.requireWritable();
        // A library has one run at a time: a second request ends with Busy, before `run` is
        // touched.
        Require(!SyncRun::IsSyncing(library), Status::Busy);
        // The run holds a reference to itself until it has finished, so a caller that drops `run`
        // doesn't end it.
        run = SyncRun::Start(library, account, std::move(observer));
    });
}

Status SyncService::GetDatabaseSync(OVServices::IDatabase& database, CBasePtr<Quillmark::IDatabaseSync>& sync)
{
    return Guard([&] { sync = CreateInstance<DatabaseSync>(Library::Of(database)); });
}

// Calls the service on the calling thread and returns only once the answer is in. `outcome` is
// written only where the service reports a failure; with any other Status it keeps what the caller
// put there.
Status SyncService::GetConflicts(OVServices::IDatabase& database, const Quillmark::SyncAccount& account,
                                 const std::vector<int>& among, OVServices::IProgress* progress,
                                 std::vector<Quillmark::SyncConflict>& conflicts,
                                 Quillmark::SyncOutcome& outcome)
{
    return Guard([&] {
        Library& library = Library::Of(database);
        auto rows =
            SyncItems(library).withState(SyncState::Conflict, static_cast<unsigned>(SyncItemType::Reference));
        // An empty `among` means every conflict of the library, not none.
        if (!among.empty())
            std::erase_if(rows, [&](const SyncRow& row) {
                return std::ranges::find(among, row.item.record) == among.end();
            });
        std::vector<std::string> guids;
        for (const SyncRow& row : rows)
            guids.push_back(row.guid);
        // Declared outside the block because the matching below still reads it; the bag gets only
        // pointers to this map and to `guids`, so both have to outlive it.
        QMWebSync::RecordMap versions;
        // Without conflicts there is no sign-in and no call, and the result is an empty list.
        if (!guids.empty()) {
            const QMWebSync::Bag bag = SyncBag(library, account);
            bag->SetInfo(Transfer::kGUIDs, &guids);
            bag->SetInfo(Transfer::kRecordMap, &versions);
            bag->SetInfo(Transfer::kWithContent, L"1");
            CSyncSoapServer server(progress);
            try {
                QMWebSync::Authenticate(server, bag);
                QMWebSync::GetReferences(server, bag);
            } catch (int status) {
                // The text and code of the failure are in the bag, which ends with this block, so
                // they are copied out before Fail leaves it.
                std::wstring message, code;
                bag->GetInfo(Transfer::kMessage, message);
                bag->GetInfo(Transfer::kServerErrorCode, code);
                outcome = {.status = status,
                           .message = Common::ToUTF8(message),
                           .serverErrorCode = Common::ToUTF8(code)};
                Fail(Status::Failed);
            }
        }
        std::vector<Quillmark::SyncConflict> found;
        for (const SyncRow& row : rows) {
            const auto version = versions.find(row.guid);
            // A reference that the server didn't return is left out of the list; its conflict
            // state stays as it is.
            if (version == versions.end())
                continue;
            const RecordDraft local = library.records().load(row.item.record);
            // Starts as a copy of the library's record, so that a field which isn't applied from
            // the server's version keeps the local value.
            RecordDraft server = local;
            const std::string sums = SyncItems(library).fieldSums(row.item);
            // Without stored sums there is no telling which side changed a field, so the whole
            // server version is applied and every field that differs is listed.
            if (sums.empty()) {
                RecordWire::Apply(version->second, server);
                found.push_back({row.item.record, RecordXmlDocument(server.toRecord()),
                                 RecordWire::DifferingFields(version->second, local)});
                continue;
            }
            // The server's version keeps the fields that only this library changed, those of its own upload
            // whose answer was lost among them: whichever the user keeps, those changes stay.
            const RecordWire::FieldChanges changes =
                RecordWire::CompareFields(version->second, local, sums, SyncItems(library).sentSums(row));
            // With `both` holding the title and `theirs` the year, those two are taken from the
            // server and listed; a note changed only here is in neither, so it stays local and
            // isn't shown as differing.
            std::vector<Field> differing = changes.both;
            differing.insert(differing.end(), changes.theirs.begin(), changes.theirs.end());
            RecordWire::ApplyFields(version->second, server, differing);
            std::ranges::sort(differing);
            found.push_back({row.item.record, RecordXmlDocument(server.toRecord()), differing});
        }
        conflicts = std::move(found);
    });
}

// A null `serverVersion` keeps the library's record: its content isn't edited, only its sync
// state. Otherwise the XML is the version to write into the record, such as GetConflicts gave out.
Status SyncService::KeepVersion(OVServices::IDatabase& database, int record, const std::string* serverVersion)
{
    return Guard([&] {
        Library& library = Library::Of(database);
        const SyncItem item{SyncItemType::Reference, record};
        const auto row = SyncItems(library).of(item);
        // Only a reference that is still in conflict can be settled, so a second call for the same
        // one ends with NotFound.
        Require(row && (row->state & SyncState::Conflict), Status::NotFound);
        QMWebSync::CSyncChunk version;
        if (serverVersion) {
            QMRecord read;
            // XML that can't be read ends the call here, before batch mode or the transaction has
            // begun.
            Require(LoadXML(*serverVersion, read), Status::ConversionError);
            RecordWire::Fill(version, RecordDraft(read));
            // The read status and rating settle by themselves; the user chose the content.
            version.hasBeenRead.clear();
            version.userRating.clear();
        }
        // A member whose owner lets the account only read can't send a version: the owner's, kept, is
        // written as a sync writes what it brings in, and stands as on the server.
        const bool asTheServerHasIt = serverVersion && library.isMemberReadOnly();
        if (asTheServerHasIt)
            library.sync().setBatchMode(true);
        // Declared before the transaction and so destroyed after it: batch mode lasts until the
        // transaction is gone, also when something in between throws.
        const auto batchEnds = qScopeGuard([&] {
            if (asTheServerHasIt)
                library.sync().setBatchMode(false);
        });
        Transaction transaction(library);
        if (serverVersion)
            library.records().edit(transaction, record,
                                   Common::Preferences::bUpdateTermsOnEntry.value() ? TermUpdate::Yes
                                                                                    : TermUpdate::No,
                                   [&](RecordDraft& draft) { RecordWire::Apply(version, draft); });
        // Only the conflict bit is cleared; the other bits go back as they were read above.
        SyncItems::setState(transaction, item, row->state & ~SyncState::Conflict);
        if (asTheServerHasIt) {
            SyncItems::asOnTheServer(transaction, item);
            // These sums are what a later comparison uses to tell which side changed a field, so
            // they are taken from the version just kept.
            SyncItems::setFieldSums(transaction, item, RecordWire::FieldSums(version));
        } else {
            // Whichever version was kept, its content now counts as a local change, to be sent by
            // a later sync.
            SyncItems::markChanged(transaction, item, SyncAction::Content);
        }
        transaction.commit();
    });
}

// Reads only what is stored in the library, without calling the service: highest usn first, and
// entries of the same usn by their object's guid.
Status SyncService::GetActivities(OVServices::IDatabase& database,
                                  std::vector<Quillmark::SyncActivity>& activities)
{
    return Guard([&] {
        std::vector<Quillmark::SyncActivity> read;
        // The column numbers follow the order of the SELECT and the values fill SyncActivity by
        // position, so a new column has to be fitted into all three.
        for (Rows rows = Library::Of(database).sql().query(
                 "SELECT uid, object_guid, user_name, name, type, action, date, usn, count FROM sync_activity"
                 " ORDER BY usn DESC, object_guid");
             rows.next();)
            read.push_back(
                {std::string(rows.text(0)), std::string(rows.text(1)), std::string(rows.text(2)),
                 std::string(rows.text(3)), static_cast<unsigned>(rows.integer(4)),
                 static_cast<unsigned>(rows.integer(5)), static_cast<std::uint64_t>(rows.integer(6)),
                 static_cast<std::uint64_t>(rows.integer(7)), static_cast<std::uint64_t>(rows.integer(8))});
        activities = std::move(read);
    });
}

} // namespace Engine
