#include "desktop/groups/GroupsFeature.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/GroupCommands.h"
#include "desktop/groups/view/GroupsPane.h"

// Not in initialize(), since it depends on what other features offer there.
void GroupsFeature::start()
{
    GroupCommands::registerCommands();
}

void GroupsFeature::attach(ILibraryWindow& library)
{
    auto* controller = new CGroupController(library);
    library.providers().provide<CGroupController>(controller);
    library.providers().provide<ILibraryGroups>(controller);
    new GroupCommands(*controller);
    library.setPane(Pane::Groups, new GroupsPane(*controller));
}
