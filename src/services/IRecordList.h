#pragma once

#include "services/IBase.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <optional>
#include <span>

namespace OVServices {

class IDatabase;

// Record ids in order, each held once; they may be of several libraries. A list that the engine hands
// out is the caller's own copy. Index access and membership take constant time.
class IRecordList : public Orvane::IBase {
public:
    virtual int GetCount() const = 0;
    virtual RecordId GetRecordID(int index) const = 0;
    // Valid until the list changes.
    virtual std::span<const RecordId> GetRecordIDs() const = 0;
    virtual std::optional<int> IndexOf(const RecordId& id) const = 0;
    virtual bool Contains(const RecordId& id) const = 0;
    // The open database that holds a record.
    virtual Status GetDatabase(const RecordId& id, CBasePtr<IDatabase>& database) const = 0;

    // These fail only on a group, whose members are stored; each is one transaction there.
    virtual Status AddRecord(const RecordId& id) = 0;
    virtual Status AddRecords(const IRecordList& records) = 0;
    virtual Status RemoveRecord(const RecordId& id) = 0;
    virtual Status RemoveRecords(const IRecordList& records) = 0;
    virtual Status RemoveAll() = 0;
    virtual Status ReplaceRecords(const IRecordList& records) = 0;

    // New lists, in this list's order.
    virtual CBasePtr<IRecordList> Copy() const = 0;
    virtual CBasePtr<IRecordList> CopyRange(int first, int count) const = 0;
    virtual CBasePtr<IRecordList> Union(const IRecordList& other) const = 0;
    virtual CBasePtr<IRecordList> Intersection(const IRecordList& other) const = 0;
    virtual CBasePtr<IRecordList> Difference(const IRecordList& other) const = 0;
};

} // namespace OVServices
