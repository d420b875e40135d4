#pragma once

#include "desktop/groups/sets/CStandardGroupSet.h"

// The results of finding full text in one library: the records being searched, and those found as a PDF,
// found as an address and not found. Each group is made when its first record comes, and none outlives the
// library's window.
class CFFTGroupSet final : public CStandardGroupSet {
public:
    enum GroupCode { kNone = 0, kSearch = 1, kFoundPdfs = 2, kFoundUrls = 3, kNotFound = 4 };

    // `isPaused` tells whether the library's run is paused.
    CFFTGroupSet(CGroupController& controller, std::function<bool()> isPaused);

    // A record found, or not found, leaves the other two result groups.
    void AddRecordsToGroup(const OVServices::IRecordList& records, GroupCode code);
    void RemoveRecordsFromGroup(const OVServices::IRecordList& records, GroupCode code);
    void RemoveGroup(GroupCode code);
    void RemoveAllGroups();
    // The group's row; empty when it has none.
    std::string GroupId(GroupCode code) const;
    GroupCode CodeOf(std::string_view id) const;

    // Only while it has groups.
    bool hasHeading() const override { return !items().empty(); }
    GroupRow describe(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;
    bool RemoveGroup(std::string_view id) override;

private:
    std::wstring getHeadingLabel() const override;
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;
    CBasePtr<OVServices::IGroups> groups() const;
    std::string findOrMake(GroupCode code);

    std::function<bool()> m_isPaused;
};
