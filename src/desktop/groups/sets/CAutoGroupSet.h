#pragma once

#include "desktop/groups/rules/AutoGroupSettings.h"
#include "desktop/groups/sets/CStandardGroupSet.h"
#include "desktop/shell/groups/ILibraryGroups.h"

// The first part of the pane: All References, the automatic groups, the row for sync, Recently Added, Unfiled
// and the Trash. In the online mode they are those of the temporary library.
class CAutoGroupSet : public CStandardGroupSet {
public:
    explicit CAutoGroupSet(CGroupController& controller);

    // Makes or refills a group in the library that holds the records. Answers its id, empty on failure.
    std::string postAutoGroup(GroupKind kind, const std::wstring& name,
                              const OVServices::IRecordList& records, std::string_view fileType = {});
    void updateSyncStatus(ILibraryGroups::SyncState state) { m_syncState = state; }

    // Notes whether the list shows as many references as there are, which the first row's label tells.
    void synchronizeAllReferences() { m_showedAll = showsAll(); }

    const AutoGroupSettings& settings() const { return m_settings; }
    void toggleUnfiledGroup();
    void setRecentlyAddedRange(int days);

    bool hasHeading() const override { return false; }
    bool isShownIn(DisplayMode) const override { return true; }
    bool OnMembersChanged() override;

    GroupRow describe(std::string_view id) const override;
    std::optional<int> GetCount(std::string_view id) const override;
    std::optional<int> GetCountBound(std::string_view id) const override;
    RecordList GetRecords(std::string_view id) const override;
    std::wstring GetStatusMessage(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;

    void Click(std::string_view id) override;
    bool AcceptRecords(std::string_view id, const OVServices::IRecordList& records) override;

private:
    struct Details {
        GroupKind kind = GroupKind::Automatic;
        std::string fileType;
    };

    std::wstring getHeadingLabel() const override { return {}; }
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;
    CBasePtr<OVServices::IDatabase> database() const override;

    // Answers the id of the group that it has made for the task.
    template <class Task>
    std::string addRuleGroup(GroupKind kind);
    const Details& detailsOf(std::string_view id) const;
    int rankOf(std::string_view id) const;
    bool shouldHideSetItem(OVServices::IGroups& groups, const std::string& id);
    GroupRow syncRow() const;
    bool isOnline() const;
    bool showsAll() const;
    // Whether All References is selected but only some of them are showing, as after a quick search.
    bool showsPartOfAll() const;
    // The database behind All References or the Trash; null for other rows.
    CBasePtr<OVServices::IDatabase> databaseOfRow(std::string_view id) const;

    AutoGroupSettings m_settings;
    std::map<std::string, Details, std::less<>> m_details;
    std::string m_recentlyAddedId;
    std::string m_unfiledId;
    std::optional<ILibraryGroups::SyncState> m_syncState;
    bool m_showedAll = true;
};
