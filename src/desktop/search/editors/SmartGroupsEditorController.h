#pragma once

#include "desktop/search/LibrarySearch.h"
#include "desktop/search/editors/GroupEditorDialog.h"

class SearchTableBaseController;

// A dialog that names a smart group and edits its search.
class SmartGroupsEditorController : public GroupEditorDialog {
    Q_OBJECT

public:
    // For a new group, starting from the default search.
    explicit SmartGroupsEditorController(ILibraryWindow& library);
    // For one that exists instead.
    void edit(const std::wstring& name, const SearchSpec& search);

    SearchSpec searchSpec() const;

private:
    bool isDefinitionValid() const override;

    LibrarySearch m_source;
    SearchTableBaseController* m_table;
};
