#pragma once

#include "desktop/groups/sets/CStandardGroupSet.h"
#include "desktop/online/groups/TemporaryLibrary.h"

// A group for each favourite connection, and a row that offers more. In the online mode the groups lie in a
// temporary library, in the integrated mode in the user's.
class COnlineSearchGroupSet final : public CStandardGroupSet {
public:
    explicit COnlineSearchGroupSet(CGroupController& controller);

    // The id of a connection's group; empty when it has none.
    std::string GetSubPartFromName(const std::wstring& name) const;
    bool hasTemporaryRecords() const;
    void deleteTempDatabase();

    bool isShownIn(DisplayMode mode) const override { return mode != DisplayMode::Local; }
    CBasePtr<OVServices::IDatabase> getAlternateDatabase(DisplayMode mode) override;
    GroupRow describe(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;
    void Click(std::string_view id) override;
    // Its connection is no longer a favourite afterwards.
    bool RemoveGroup(std::string_view id) override;

private:
    std::wstring getHeadingLabel() const override;
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;
    CBasePtr<OVServices::IDatabase> database() const override;

    std::optional<TemporaryLibrary> m_temporary; // Made when it is first needed.
};
