#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IDatabaseSync.h"
#include "services/Status.h"

#include <string>
#include <vector>

namespace Quillmark {

struct SyncAccount {
    std::string user; // The account's e-mail address.
    std::string password;
};

// A group that another account shares with this one; texts in UTF-8.
struct SharedGroup {
    std::string sharer; // The e-mail address of whoever shares it.
    std::string guid, name;
    bool readOnly = false;
};

// How a run ended.
struct SyncOutcome {
    // 0, or the sync layer's status: 8 sign-in refused, 11 access denied, 12 unreachable, 13 unavailable,
    // 14 and 15 a value missing, 16 other, 17 storage full, 18 cancelled.
    int status = 0;
    std::string message;         // For the user; empty for 0 and 18.
    std::string serverErrorCode; // The service's own code of the failure, if it gave one.
    long received = 0;           // Items taken from the server.
    long sent = 0;               // Items that reached it.
    long conflicts = 0;          // References left in conflict.
    // References deleted here for good that another library had edited meanwhile, and that came back.
    long restored = 0;
    long matched = 0;     // The library's references that became one with the server's.
    long failedItems = 0; // Items that the server refused or the library couldn't store; kept for later.
    // For the user: why the first file that the server sent and the library didn't store was refused, as
    // one longer than listed or with another checksum; empty when none was.
    std::string refusedFile;
    // That first file was refused because the disk here couldn't take it, as when it is full.
    bool refusedByDisk = false;
    // The groups shared with the account, by GUID, once the run has come as far as listing them.
    bool sharedGroupsListed = false;
    std::vector<SharedGroup> sharedGroups;
};

// Whoever started a run hears of it here, on the main thread.
class ISyncObserver : public Orvane::IBase {
public:
    // `caption` is a key of the string table, such as "IDS_SYNC_RETRIEVING_REFERENCES".
    virtual void OnSyncProgress(const char* caption, long done, long total) = 0;
    // Before the first sync of a library that holds references: 6 Yes (the library has been saved in a
    // compressed copy), 7 No, 2 Cancel (nothing is synced).
    virtual int AskBackup() = 0;
    // The library was synced by another account than the one signed in: true to forget what it knew of that
    // one's online library and sync with this one.
    virtual bool AskForgetAccount() { return false; }
    // The server refused the library's changes, as it refuses those of a member who may only read a shared
    // library: true to drop them and take the server's versions again.
    virtual bool AskRevertLocalChanges() { return false; }
    // Before the first sync of a library that holds references merges them with an online library that holds
    // `online` references, `matched` of which are this library's own (by where they came from, or by their
    // content) and become one with them: true to merge.
    virtual bool AskMerge(long /*online*/, long /*matched*/) { return true; }
    // The service refused the account's registration: true once the user has signed in again, with the
    // account in `account`; false ends the sync as cancelled. Asked once in a run.
    virtual bool SignIn(SyncAccount& /*account*/) { return false; }
    // The account has signed in and the library may sync with it: the sync proper begins, and what failed
    // before it is past.
    virtual void OnSyncBegun() {}
    virtual void OnSyncFinished(const SyncOutcome& outcome) = 0;
};

// One entry of the account's activity feed: who did what to which item.
struct SyncActivity {
    std::string uid, objectGuid, userName, name;
    unsigned type =
        0; // 1 reference, 2 figure, 4 file, 8 group, 16 set, 32 smart group, 64 combined, 128 member.
    unsigned action = 0; // 1 created, 2 updated, 4 deleted, 8 trashed, 16 accepted, 32 restored.
    std::uint64_t date = 0, usn = 0, count = 0; // The date in milliseconds since 1970.
};

// A reference that changed here and on the server since the last sync.
struct SyncConflict {
    int record = 0;
    std::string serverVersion;    // Record XML.
    std::vector<Field> differing; // The fields whose texts differ, ReferenceType for the type.
};

class ISyncRun : public Orvane::IBase {
public:
    virtual bool IsRunning() const = 0;
    // Ends the call in flight at once; the run finishes with status 18.
    virtual void Cancel() = 0;
    // Another sync follows this one, as after an upload.
    virtual void SyncAgain() = 0;
};

// Keeps a library in step with the user's online account: one run at a time for each library. The run
// takes the server's address and limits from the site settings.
class ISyncService : public Orvane::IBase {
public:
    // Busy while another run of the library is going on. The run ticks on the main thread and calls the
    // service on other threads.
    virtual Status StartSync(OVServices::IDatabase& database, const SyncAccount& account,
                             CBasePtr<ISyncObserver> observer, CBasePtr<ISyncRun>& run) = 0;
    virtual Status GetDatabaseSync(OVServices::IDatabase& database, CBasePtr<IDatabaseSync>& sync) = 0;

    // The server's versions of the library's references in conflict, of those whose record numbers `among`
    // holds where it holds any. It waits for the service, serving the window on the main thread, where the
    // progress's cancel ends it. A failure of the service is the sync layer's status in `outcome`, with its
    // message, and Status::Failed.
    virtual Status GetConflicts(OVServices::IDatabase& database, const SyncAccount& account,
                                const std::vector<int>& among, OVServices::IProgress* progress,
                                std::vector<SyncConflict>& conflicts, SyncOutcome& outcome) = 0;
    // Settles a conflict: with a version, the record takes its fields (read status, rating, trash and groups
    // stay as they are here); without one, the library's stays. Either goes to the server at the next sync.
    virtual Status KeepVersion(OVServices::IDatabase& database, int record,
                               const std::string* serverVersion) = 0;
    // What the account's feed said the last syncs, newest first: at most the last 500 entries.
    virtual Status GetActivities(OVServices::IDatabase& database, std::vector<SyncActivity>& activities) = 0;
};

} // namespace Quillmark
