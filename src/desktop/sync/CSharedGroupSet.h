#pragma once

#include "desktop/groups/sets/CStandardGroupSet.h"
#include "web/sync/SharedItems.h"

#include <functional>

// "Groups Shared by Others": a row for each group that another account shares with the library's own, named
// by the sharer's address and the group's name. The groups live online; a click opens one's page there. The
// list comes with each sync and is kept in the library, so that it shows while offline too; its rows are
// groups of the library that last while it is open.
class CSharedGroupSet final : public CStandardGroupSet {
public:
    using Open = std::function<void(const QMWebSync::SharedItem&)>;

    // `shown` tells whether the library is one that syncs with the account as its owner.
    CSharedGroupSet(CGroupController& controller, std::function<bool()> shown, Open open);

    // What the library keeps; false when it keeps nothing readable.
    bool load();
    // A new list from the online service, kept in the library. The caller refreshes the pane.
    void setSharedGroups(QMWebSync::SharedItemMap groups);
    const QMWebSync::SharedItemMap& sharedGroups() const { return m_shared; }
    // The rows' groups go; the list stays in the library.
    void removeGroups();
    // The shared group of a row; empty for none.
    QMWebSync::SharedItem itemOf(std::string_view id) const;

    // The form in which the library keeps the list.
    static std::string ToText(const QMWebSync::SharedItemMap& groups);
    static QMWebSync::SharedItemMap FromText(std::string_view text);

    bool isShownIn(DisplayMode mode) const override;
    GroupRow describe(std::string_view id) const override;
    std::optional<int> GetCount(std::string_view) const override { return std::nullopt; }
    RecordList GetRecords(std::string_view) const override { return nullptr; }
    std::wstring GetStatusMessage(std::string_view) const override { return {}; }
    MenuTable GetDynamicMenu(std::string_view) const override { return {}; }
    void Click(std::string_view id) override;
    bool AcceptRecords(std::string_view, const OVServices::IRecordList&) override { return false; }
    bool RemoveRecords(std::string_view, const OVServices::IRecordList&) override { return false; }
    bool RenameGroup(std::string_view, const std::wstring&) override { return false; }
    bool RemoveGroup(std::string_view) override { return false; }

private:
    std::wstring getHeadingLabel() const override;
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;

    std::function<bool()> m_shown;
    Open m_open;
    QMWebSync::SharedItemMap m_shared;
    std::map<std::string, std::wstring, std::less<>> m_keys; // The shared group's key of each row.
};
