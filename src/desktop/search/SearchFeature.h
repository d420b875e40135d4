#pragma once

#include "desktop/shell/features/Feature.h"
#include "desktop/shell/groups/IGroupEditors.h"

// Gives each library its search pane, and the groups their dialogs. It comes after the groups feature.
class SearchFeature : public Feature, public IGroupEditors {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;

    bool editSmartGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                        Common::SearchSpec& search) override;
    bool editCombinedGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                           Common::CSetSearchQuery& query) override;
};
