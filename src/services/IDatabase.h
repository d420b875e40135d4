#pragma once

#include "services/IBase.h"
#include "services/IDatabaseNotifyCallback.h"
#include "services/IGroups.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace OVServices {

// An open library, or its Trash. Each changing operation is one transaction: it is stored durably
// when it answers Ok, and otherwise has changed nothing. After Close everything fails.
class IDatabase : public Orvane::IBase {
public:
    virtual DatabaseKey GetKey() const = 0;
    // The library's stable identity, the "db-id" of record XML.
    virtual std::string GetLibraryID() const = 0;
    virtual std::string GetPath() const = 0;
    virtual std::string GetDataFolder() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsTrash() const = 0;
    // True while a change shows its progress. Another change answers DatabaseBusy then, so idle work should
    // wait.
    virtual bool IsBusy() const = 0;
    // Grows with each change of records as it begins, is stored in the change's own commit, and lasts from
    // run to run; a change that fails gives its count back. What was true of the records at one count holds
    // while the count stands.
    virtual std::int64_t GetChangeCount() const = 0;

    // Neither holds the records that a reading found damaged.
    virtual int GetRecordCount() const = 0;
    virtual Status GetAllRecords(CBasePtr<IRecordList>& records) = 0;
    // Those records, which stay stored until DeleteRecords deletes them, the one thing that can be done
    // with them.
    virtual Status GetDamagedRecords(CBasePtr<IRecordList>& records) = 0;
    // NotFound when there is no record of that number.
    virtual Status GetRecordID(int number, RecordId& id) = 0;
    // Runs a query document (SearchSpec::make_xml_query) over `scope`, or over everything when it is null.
    // The hits keep the scope's order, and a small scope costs only its own records.
    virtual Status Search(std::string_view queryXml, const IRecordList* scope, IProgress* progress,
                          CBasePtr<IRecordList>& found) = 0;

    // Stores the records of record XML as new ones.
    virtual Status ImportRecords(std::string_view recordsXml, IProgress* progress,
                                 CBasePtr<IRecordList>& imported) = 0;
    // Stores copies of records of any open library, with their files.
    virtual Status CopyRecords(const IRecordList& records, IProgress* progress,
                               CBasePtr<IRecordList>& copies) = 0;
    // For good, with the files that nothing else uses.
    virtual Status DeleteRecords(const IRecordList& records, IProgress* progress) = 0;

    // The library's Trash.
    virtual Status GetSecondaryDatabase(CBasePtr<IDatabase>& trash) = 0;
    // Both answer the records' new ids in the order given. Trashed records leave all groups, keep their
    // number and their files, and are notified as deleted here and created in the Trash.
    virtual Status MoveToTrash(const IRecordList& records, IProgress* progress,
                               CBasePtr<IRecordList>& trashed) = 0;
    virtual Status RestoreFromTrash(const IRecordList& records, IProgress* progress,
                                    CBasePtr<IRecordList>& restored) = 0;

    virtual Status GetGroups(CBasePtr<IGroups>& groups) = 0;

    virtual void AddNotifyCallback(CBasePtr<IDatabaseNotifyCallback> callback) = 0;

    // Makes the files on disk complete, the snapshot in the data folder included. Call it before copying
    // them.
    virtual Status Flush() = 0;
    // For a caller that mustn't wait for the disk, such as the window storing what it found meanwhile:
    // while deferred, a change is committed, and heard of, before it is on the disk, where SyncCommitted
    // puts all that has been committed. SyncCommitted may run on another thread while the library stays
    // open. Deferrals nest: each true needs its false, and commits wait for the disk again after the last.
    virtual Status SetSyncDeferred(bool deferred) = 0;
    virtual Status SyncCommitted() = 0;
    virtual Status Close() = 0;
    // As Close, for a window that mustn't wait for the disk: the file itself, whose changes are all stored,
    // closes on a thread, as IDatabaseService::AwaitClosing tells.
    virtual Status CloseAside() = 0;
};

} // namespace OVServices
