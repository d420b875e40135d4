#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quillmark {

// What a library keeps for sync: one item for each reference, file, figure, group and group set, with the
// server's GUID and update number once the server has it, the changes not yet sent and when the reference's
// groups, read status, rating and trash state last changed here. Items deleted here after the server had
// them are the expunged ones.
class IDatabaseSync : public Orvane::IBase {
public:
    enum SyncItemType : unsigned {
        kReference = 1,
        kFigure = 2,
        kFile = 4,
        kGroup = 8,
        kGroupSet = 16,
        kAllKinds = 31
    };
    enum SyncItemAction : unsigned { kContent = 1, kFigureChanged = 4, kFilesChanged = 8, kAllActions = 255 };
    // The states that the cursors are chosen by.
    enum SyncItemsStatus {
        kNew = 0,
        kSynced = 1,
        kChanged = 2,
        kExpunged = 3,
        kConflict = 4,
        kResourcesPending = 5
    };
    // The bits of SyncInfo::state.
    enum StateFlag : unsigned { kDeleted = 1, kInConflict = 2, kPending = 4 };

    struct SyncInfo {
        SyncItemType kind = kReference;
        int record = 0;   // Of a reference, and of its files and figure.
        std::string id;   // Of a group or a set.
        std::string guid; // Empty until the server has it.
        std::int64_t usn = 0;
        unsigned state = 0;   // StateFlag bits.
        unsigned actions = 0; // What has changed since it was sent; 0 for nothing.
        // Milliseconds since 1970 of the last change here; 0 for none.
        std::int64_t groupsChanged = 0, readStatusChanged = 0, ratingChanged = 0, trashChanged = 0;
    };

    class ISyncItem : public Orvane::IBase {
    public:
        virtual const SyncInfo& GetSyncInfo() const = 0;
        // Sets a flag of the state.
        virtual Status SetSyncInfo(unsigned flag) = 0;
        // kInConflict: the conflict is settled and the item goes to the server again. kPending: its files
        // need not be sent.
        virtual Status SetState(unsigned flag) = 0;
        virtual Status ClearActions() = 0;
        // Sync forgets the item; the library keeps it, and the next sync sends it as new.
        virtual Status RemoveSyncRecord() = 0;
    };

    class ISyncItemCursor : public Orvane::IBase {
    public:
        virtual long GetCount() const = 0;
        virtual bool IsEOF() const = 0;
        virtual void MoveNext() = 0;
        virtual bool MoveTo(long index) = 0;
        // Null at the end.
        virtual CBasePtr<ISyncItem> GetItem() const = 0;
    };

    // The items of a state whose kind is among the bits of `kinds`.
    virtual Status GetItems(SyncItemsStatus status, unsigned kinds, CBasePtr<ISyncItemCursor>& items) = 0;
    virtual Status GetItemByGuid(const std::string& guid, CBasePtr<ISyncItem>& item) = 0;
    // The references in conflict, as many as GetItems finds; cheap until the library is next written.
    virtual Status CountConflicts(long& count) = 0;
    // A reference's own item (id empty), or a group's or a set's by its id.
    virtual Status GetItemByID(SyncItemType kind, int record, const std::string& id,
                               CBasePtr<ISyncItem>& item) = 0;
    // With it on, a reference whose only change is its groups, read status or rating counts as changed too.
    virtual void SetChangeCountMode(bool all) = 0;
    // While it is on, changes are stored without being noted for sending.
    virtual void SetBatchMode(bool on) = 0;
    // As if the library had never been synced.
    virtual Status PurgeSyncState() = 0;
    // The synced files and figures that are no longer in the data folder, as after it was made anew, come
    // again from the server in the next sync, with their references.
    virtual Status FetchMissingFilesAgain() = 0;
};

} // namespace Quillmark
