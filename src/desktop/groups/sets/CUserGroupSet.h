#pragma once

#include "desktop/groups/sets/CRuleBasedSet.h"
#include "desktop/groups/sets/CSetStorageHelper.h"

// A group set that the user has made and files groups in.
class CUserGroupSet : public CRuleBasedSet {
public:
    CUserGroupSet(CGroupController& controller, CSetStorageHelper storage);

    // As stored, so some may have been deleted since.
    const std::vector<std::string>& memberIds() const { return m_storage.set().memberIds; }
    bool AddGroup(std::string_view id) { return m_storage.addMember(id); }
    // The group stays in the library.
    bool ForgetGroup(std::string_view id) { return m_storage.removeMember(id); }
    // Its name and members as stored now.
    void reread(CBasePtr<OVServices::IGroups> groups)
    {
        m_storage = CSetStorageHelper::loadSet(std::move(groups), GetSetId());
    }

    GroupRow describe(std::string_view id) const override;
    MenuTable GetDynamicMenu(std::string_view id) const override;
    bool RenameGroup(std::string_view id, const std::wstring& name) override;

private:
    std::wstring getHeadingLabel() const override;
    std::vector<std::string> getSetMembership(OVServices::IGroups& groups) override;

    CSetStorageHelper m_storage;
    bool m_onlyPlainGroups = true;
};
