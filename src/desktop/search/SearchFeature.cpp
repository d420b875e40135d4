/*
 * Sets up searching at two levels: initialize registers the command and offers this object as the
 * editor of groups, and attach gives a library window its own controller and pane. The controller
 * comes first, because the pane refers to it, and the pane is deleted when the controller goes.
 * The two edit functions run a dialog and write to the caller's name and query when it is
 * accepted, so cancelling changes neither.
 */
#include "desktop/search/SearchFeature.h"

#include "desktop/search/CSearchController.h"
#include "desktop/search/editors/OCreateFromGroupsDlg.h"
#include "desktop/search/editors/SmartGroupsEditorController.h"
#include "desktop/search/pane/SearchTableController.h"
#include "widgets/commands/CommandTarget.h"

namespace {

constexpr Command kSearchLibrary{"tools.search", "Search &Library...", "Ctrl+F", "edit-find"};

} // namespace

void SearchFeature::initialize()
{
    CommandRegistry::add({&kSearchLibrary});
    Providers::application().provide<IGroupEditors>(this);
}

void SearchFeature::attach(ILibraryWindow& library)
{
    auto* controller = new CSearchController(library);
    library.providers().provide<CSearchController>(controller);
    auto* pane = new SearchTableController(*controller);
    library.setPane(Pane::Search, pane);
    CommandTarget::of(&library).handle(kSearchLibrary, [&library, pane] {
        library.revealPane(Pane::Search);
        pane->selectFirstRow();
    });
    // The pane can't be without its controller, which goes before the window.
    connect(controller, &QObject::destroyed, pane, [pane] { delete pane; });
}

bool SearchFeature::editSmartGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                                   SearchSpec& search)
{
    SmartGroupsEditorController dialog(library);
    // An empty id means a new group, which keeps the default name and search that the dialog's
    // constructor set.
    if (!groupId.empty())
        dialog.edit(name, search);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.groupName();
    search = dialog.searchSpec();
    return true;
}

bool SearchFeature::editCombinedGroup(ILibraryWindow& library, std::string_view groupId, std::wstring& name,
                                      CSetSearchQuery& query)
{
    // The dialog takes the name and query in either case, and the empty id merely picks the title
    // of its OK button.
    OCreateFromGroupsDlg dialog(library, groupId.empty(), name, query);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.groupName();
    query = dialog.query();
    return true;
}
