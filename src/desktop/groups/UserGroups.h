#pragma once

#include "services/IGroups.h"

class CGroupController;
class CUserGroupSet;

namespace Common {
class CSetSearchQuery;
struct SearchSpec;
} // namespace Common

// Makes and changes the user's groups and group sets. Nothing here asks the user; what fails is reported, and
// leaves no half-made group behind.
class UserGroups {
public:
    static constexpr int kMaxGroups = 5000;
    static constexpr int kMaxSets = 5000;
    static constexpr int kMaxNameLength = 255;

    explicit UserGroups(CGroupController& controller) : m_controller(controller) {}

    // Cut to length; empty when it holds nothing but spaces.
    static std::wstring ValidName(std::wstring name);
    static std::wstring NameOrDefault(std::wstring name, OVServices::GroupType type);

    // Warns when the library has all the groups that it may have.
    bool isCreationAllowed() const;

    // These answer the new group's id, empty on failure, and leave it to the caller to list and show it.
    // Without `setId`, the group goes into the user set nearest to the selection.
    std::string postGroupToSet(std::string_view setId, const std::wstring& name,
                               const OVServices::IRecordList* records);
    std::string postSmartGroupToSet(std::string_view setId, const std::wstring& name,
                                    const Common::SearchSpec& search);
    std::string postSetSearchGroupToSet(std::string_view setId, const std::wstring& name,
                                        const Common::CSetSearchQuery& query);

    // False when the group is of another type, or its definition can't be put in this form.
    bool GetSearch(std::string_view id, Common::SearchSpec& search) const;
    bool GetSearch(std::string_view id, Common::CSetSearchQuery& query) const;
    bool setSearch(std::string_view id, const std::wstring& name, const Common::SearchSpec& search);
    bool setSearch(std::string_view id, const std::wstring& name, const Common::CSetSearchQuery& query);

    // Files the group in that set alone.
    bool performGroupDrop(std::string_view groupId, std::string_view setId);
    bool performGroupSetDrop(std::string_view setId, std::string_view predecessorId);

    // Answers the id, empty on failure.
    std::string addSet(const std::wstring& name, int position);
    // Its groups become unfiled.
    bool deleteSet(std::string_view setId);
    bool deleteSetAndGroups(std::string_view setId);

private:
    std::string post(std::string_view setId, const std::wstring& name, OVServices::GroupType type,
                     const OVServices::IRecordList* records, std::string_view rule);
    bool change(std::string_view id, const std::wstring& name, OVServices::GroupType type,
                std::string_view rule);
    CBasePtr<OVServices::IGroup> find(std::string_view id, OVServices::GroupType type) const;
    std::string ruleOf(std::string_view id, OVServices::GroupType type) const;
    CUserGroupSet* findAppropriateSet() const;

    CGroupController& m_controller;
};
