#pragma once

#include "desktop/search/editors/GroupEditorDialog.h"
#include "desktop/shell/groups/GroupInfo.h"
#include "gateway/setsearch/CSetSearchQuery.h"

#include <set>

class ILibraryWindow;
class OSearchCriteriaGrid;
class QLabel;

// Names a combined group and chooses the groups that it joins.
class OCreateFromGroupsDlg : public GroupEditorDialog {
    Q_OBJECT

public:
    OCreateFromGroupsDlg(ILibraryWindow& library, bool isNew, const std::wstring& name,
                         const CSetSearchQuery& query);

    // Of the rows in which a group is chosen.
    CSetSearchQuery query() const;

private:
    void showTerms(ILibraryWindow& library, const CSetSearchQuery& query);
    void rowsChanged();
    bool isDefinitionValid() const override;
    bool namesDeletedGroup() const;

    std::vector<GroupSetInfo> m_sets;
    std::set<std::string> m_deletedIds;
    OSearchCriteriaGrid* m_grid;
    QLabel* m_deletedNote;
};
