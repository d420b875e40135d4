/*
 * Asks the user before references, groups or sets are deleted, and returns true only for a clear
 * yes. Ordinary questions go through a dialog tied to a ConfirmKind, while those about dependent
 * groups or the publications group use a plain alert that comes up each time. The stronger
 * questions are tested first, so that a switched-off ordinary one can't hide them.
 */
#include "desktop/groups/GroupConfirmations.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/rules/CGroupDependencyManager.h"
#include "desktop/shell/confirm/QMConfirmDialogController.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"

namespace {

std::wstring labelOf(const GroupInfo& row)
{
    constexpr std::size_t kLongest = 50;
    // A name of 50 characters is kept whole; one of 51 becomes its first 49 and the ellipsis, 50
    // again.
    return row.name.size() > kLongest ? row.name.substr(0, kLongest - 1) + L"…" : row.name;
}

bool askUnlessSwitchedOff(ILibraryWindow& library, ConfirmKind kind, std::wstring text)
{
    return QMConfirmDialogController(kind, std::move(text)).doModal(library.window()) == ConfirmAnswer::Yes;
}

bool askAlways(ILibraryWindow& library, std::wstring text)
{
    // The answer is the button's index, so "Delete" must stay first in the list.
    return PresentAlert({.text = std::move(text),
                         .buttons = {wLocalString("Delete"), wLocalString("Cancel")},
                         .parent = library.window()})
               .button == 0;
}

} // namespace

bool ConfirmRemoveReferences(ILibraryWindow& library, const GroupInfo& group, int count)
{
    const char* key = count == 1 ? "IDS_ARE_YOU_SURE_DELETE_ONE_FROM" : "IDS_ARE_YOU_SURE_DELETE_FROM";
    return askUnlessSwitchedOff(library, ConfirmKind::DeleteFromGroup,
                                wLocalString(key, labelOf(group), countText(count)));
}

bool ConfirmDeleteGroup(CGroupController& controller, const GroupInfo& group)
{
    ILibraryWindow& library = controller.library();
    // Comes before the other cases because other groups are built on this one, which matters more
    // than its name or the user's settings.
    if (controller.rules().hasDependents(group.id))
        return askAlways(library, wLocalString("IDS_ARE_YOU_SURE_DELETE_DEPENDENCY", labelOf(group)));
    // The group is recognised by its localized name, so any group that bears this name gets the
    // question.
    if (group.name == wLocalString("IDS_MY_PUBLICATIONS_GROUP_NAME"))
        return askAlways(library, wLocalString("IDS_MY_PUBLICATIONS_GROUP_DELETE", labelOf(group)));
    return askUnlessSwitchedOff(library, ConfirmKind::DeleteGroup,
                                wLocalString("IDS_ARE_YOU_SURE_DELETE_GROUP", labelOf(group)));
}

bool ConfirmDeleteGroupSet(CGroupController& controller, const GroupInfo& heading)
{
    ILibraryWindow& library = controller.library();
    // The heading must belong to a set the controller knows, as setOf() is used without a null
    // check.
    const auto& groups = controller.setOf(heading)->items();
    if (std::ranges::any_of(groups,
                            [&](const std::string& id) { return controller.rules().hasDependents(id); }))
        return askAlways(library,
                         wLocalString("IDS_ARE_YOU_SURE_DELETE_DEPENDENCY_GROUPSET", labelOf(heading)));
    // An empty set takes no groups with it, so it goes without a question.
    return groups.empty() ||
           askUnlessSwitchedOff(library, ConfirmKind::DeleteGroupSet,
                                wLocalString("IDS_ARE_YOU_SURE_DELETE_GROUPSET", labelOf(heading)));
}
