#pragma once

class CGroupController;
class ILibraryWindow;
struct GroupInfo;

// The questions that come before something is deleted. Each answers whether to go ahead. The user can switch
// them off, except where a combined group would break.
bool ConfirmRemoveReferences(ILibraryWindow& library, const GroupInfo& group, int count);
bool ConfirmDeleteGroup(CGroupController& controller, const GroupInfo& group);
bool ConfirmDeleteGroupSet(CGroupController& controller, const GroupInfo& heading);
