#pragma once

#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/library/ILibraryWindow.h"

// What a library's groups tell and hear on its messages(). Operations are in ILibraryGroups.

// Another row is about to be selected: the moment to save or ask about an unfinished edit. Setting `held`
// keeps the selection where it is.
struct GroupMayChange : Controller::Message<33769> {
    GroupInfo group;
    bool held = false;
};

// Nobody has held it, and its records are about to be shown.
struct GroupWillChange : Controller::Message<33780> {
    GroupInfo group;
};

// This row is now the selected one and its records are showing. Also sent when it has been renamed.
struct ActiveGroupChanged : Controller::Message<33770> {
    GroupInfo group;
    bool clicked = false; // False when a command, not the user's own choice, has moved the selection.
};

// A number in the status line may have changed.
struct GroupStatusChanged : Controller::Message<33969> {};

// The moment to ask about what the new mode would not keep. Setting `refused` keeps the present one.
struct DisplayModeMayChange : Controller::Message<1582> {
    DisplayMode mode = DisplayMode::Local;
    bool refused = false;
};

// The window is to work on `database` from now on: the temporary one in the online mode, else the user's.
struct DisplayModeChanged : Controller::Message<33971> {
    DisplayMode mode = DisplayMode::Local;
    DisplayMode oldMode = DisplayMode::Local;
    CBasePtr<OVServices::IDatabase> database;
};

// Send this when the user has made or pasted records: they join the selected group, if it takes records.
// Answers whether they did.
struct RecordsAdded : Controller::Message<33773> {
    CBasePtr<OVServices::IRecordList> records;
};

// Clicks on the rows that ILibraryGroups::updateSyncStatus shows.
struct ShowSyncStatus : Controller::Message<34175> {};
struct ConfigureSync : Controller::Message<34178> {};
