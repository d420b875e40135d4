#pragma once

#include "engine/store/groups/GroupStore.h"
#include "services/IGroup.h"

namespace Engine {

// A handle on one group. When the group has been deleted it is empty and can't be changed.
class Group final : public CBaseObject<OVServices::IGroup> {
public:
    Group(Library& library, std::shared_ptr<GroupEntry> entry)
        : m_library(&library), m_entry(std::move(entry))
    {
    }

    bool isCurrent() const;
    Status setCurrent(bool current);

    OVServices::GroupType GetType() const override;
    std::string GetID() const override;
    std::string GetName() const override;
    Status SetName(std::string_view name) override;
    Status GetRule(std::string_view name, std::string& value) const override;
    Status SetRule(std::string_view name, std::string_view value) override;

    int GetCount() const override;
    RecordId GetRecordID(int index) const override;
    std::span<const RecordId> GetRecordIDs() const override;
    std::optional<int> IndexOf(const RecordId& id) const override;
    bool Contains(const RecordId& id) const override;
    Status GetDatabase(const RecordId& id, CBasePtr<OVServices::IDatabase>& database) const override;
    Status AddRecord(const RecordId& id) override;
    Status AddRecords(const OVServices::IRecordList& records) override;
    Status RemoveRecord(const RecordId& id) override;
    Status RemoveRecords(const OVServices::IRecordList& records) override;
    Status RemoveAll() override;
    Status ReplaceRecords(const OVServices::IRecordList& records) override;
    Status TakeRecords(std::vector<RecordId> ids) override;
    CBasePtr<OVServices::IRecordList> Copy() const override;
    CBasePtr<OVServices::IRecordList> CopyRange(int first, int count) const override;
    CBasePtr<OVServices::IRecordList> Union(const OVServices::IRecordList& other) const override;
    CBasePtr<OVServices::IRecordList> Intersection(const OVServices::IRecordList& other) const override;
    CBasePtr<OVServices::IRecordList> Difference(const OVServices::IRecordList& other) const override;

private:
    // As stored, read the first time they are asked for; none once the library has closed.
    const CBasePtr<RecordList>& stored() const;
    // Those it hands out, which leave out the members known to be damaged; what is stored keeps them.
    const RecordList& members() const;
    // Whether it hands out the stored members as they are: while no record of its library is known to be
    // damaged, or the library is closed.
    bool leavesOutNone() const;
    // Throws when the group has been deleted or its library closed.
    GroupStore& store() const;
    Status changeMembers(const IRecordList& leaving, const IRecordList& joining);

    CBasePtr<Library> m_library;
    std::shared_ptr<GroupEntry> m_entry;
    // While some records of the library are damaged: where they are among these stored members at these
    // counts, and the others, made once they are asked for.
    struct Whole {
        CBasePtr<RecordList> members;
        CBasePtr<RecordList> of;
        std::uint64_t changeCount = 0;
        std::size_t damagedFound = 0;
        std::vector<std::size_t> damaged;
    };
    Whole& whole() const;
    mutable Whole m_whole;
};

} // namespace Engine
