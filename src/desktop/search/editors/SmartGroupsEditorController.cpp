/*
 * Edits a smart group's name and its search, the latter in a table of search rows. The constructor
 * prepares a new group with the default search, and edit replaces that with the contents of an
 * existing one. A change in the table checks the search again, which together with the name
 * decides whether OK is enabled.
 */
#include "desktop/search/editors/SmartGroupsEditorController.h"

#include "desktop/search/rows/SearchTableBaseController.h"
#include "foundation/strings/LocalString.h"

namespace {

constexpr int kWidth = 720;

} // namespace

SmartGroupsEditorController::SmartGroupsEditorController(ILibraryWindow& library)
    : GroupEditorDialog("Smart Group", library.window()),
      m_source(library),
      m_table(new SearchTableBaseController)
{
    setContents({m_table});
    m_table->setControlAbove(nameField());
    setMinimumWidth(kWidth);
    connect(m_table, &SearchTableBaseController::changed, this, &SmartGroupsEditorController::updateButtons);

    SearchSpec search;
    CGlobalSearchSettings::LoadDefaults(search);
    // Set after the defaults are loaded, so that it holds whatever scope they bring.
    SetScope(search, SearchScope::Whole);
    m_table->pushSpec(m_source, search);
    setGroupName(wLocalString("IDS_GROUP_CONTROLLER_SMART"));
}

void SmartGroupsEditorController::edit(const std::wstring& name, const SearchSpec& search)
{
    m_table->pushSpec(m_source, search);
    setGroupName(name);
    setOkTitle(qLocalString("Save"));
}

SearchSpec SmartGroupsEditorController::searchSpec() const
{
    return m_table->searchSpec();
}

bool SmartGroupsEditorController::isDefinitionValid() const
{
    return CGlobalSearchSettings::ValidateSearchSpec(searchSpec());
}
