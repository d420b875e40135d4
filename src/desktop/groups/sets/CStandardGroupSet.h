#pragma once

#include "desktop/groups/sets/CGroupSetController.h"

#include <map>
#include <set>

// A set whose rows are groups of the engine. A subclass names its heading and says which they are; an id that
// is no group's is a row too, which the subclass must describe itself. The heading stands for all the groups.
class CStandardGroupSet : public CGroupSetController {
public:
    using CGroupSetController::CGroupSetController;

    void RefreshSet() override;
    bool OnMembersChanged() override;
    const std::vector<std::string>& items() const override { return m_items; }

    GroupRow describe(std::string_view id) const override;
    std::optional<int> GetCount(std::string_view id) const override;
    std::optional<int> GetCountBound(std::string_view id) const override;
    RecordList GetRecords(std::string_view id) const override;
    std::wstring GetStatusMessage(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;

    // Smart and combined groups take none, and give none up.
    bool AcceptRecords(std::string_view id, const OVServices::IRecordList& records) override;
    bool RemoveRecords(std::string_view id, const OVServices::IRecordList& records) override;
    bool RenameGroup(std::string_view id, const std::wstring& name) override;
    bool RemoveGroup(std::string_view id) override;

    // Null for a row that is no group.
    CBasePtr<OVServices::IGroup> getGroup(std::string_view id) const;

protected:
    bool hasItem(std::string_view id) const override { return m_itemSet.contains(id); }
    virtual std::wstring getHeadingLabel() const = 0;
    // The rows in their order; see sortByName.
    virtual std::vector<std::string> getSetMembership(OVServices::IGroups& groups) = 0;
    // Where the groups lie: in the user's library, unless a subclass says otherwise.
    virtual CBasePtr<OVServices::IDatabase> database() const;

    // Up or down, as the user has chosen with the pane's banner.
    void sortByName(const OVServices::IGroups& groups, std::vector<std::string>& ids) const;

private:
    const OVServices::IRecordList& GetSetRecords() const;
    // The groups behind a row whose members are kept by hand.
    std::vector<CBasePtr<OVServices::IGroup>> listsOf(std::string_view id) const;

    CBasePtr<OVServices::IGroups> m_store;
    std::vector<std::string> m_items;
    std::set<std::string, std::less<>> m_itemSet; // The same ids, to find one.
    std::map<std::string, CBasePtr<OVServices::IGroup>, std::less<>> m_groups;
    mutable RecordList m_setRecords; // Made when it is first needed.
};
