#pragma once

#include "desktop/shell/messages/MessageBus.h"
#include "foundation/search/SearchSpec.h"
#include "services/IRecordList.h"

// What a library's window answers on its messages(). The plain questions (the database, the shown and the
// selected records, their counts) are methods of ILibraryWindow.
//
// The list follows the engine's notifications by itself: changed rows are redrawn, deleted ones leave.

// Which rows are selected once a list is showing.
enum class RecordSelection {
    FirstRow = 0,
    Given = 1,   // Those of the given records that are shown; without any given, the ones selected now.
    SameRow = 2, // The ones selected now; when they have gone, the row at their index, or else the last.
    None = 3,
};

// What a list is to the groups pane, which names and counts its selected group only while the list is that
// group's.
enum class ShownList {
    Other, // Records of the caller's choice, as Show Selected References' or a script's: no group is shown.
    Group, // The selected group's records, or a search in them.
    Same,  // The shown list again, changed: it stays what it was.
};

// Shows a group's records in the window's order, and ends a quick search. SameRow is for a group that has
// lost records: of those showing, the ones that are still in it stay, and so does the search.
struct DisplayGroup : Controller::Message<1531> {
    CBasePtr<OVServices::IRecordList> records; // Null for all references.
    RecordSelection selection = RecordSelection::FirstRow;
    CBasePtr<OVServices::IRecordList> selected;
};

// Shows any records without changing the group; unsorted, they keep the order given.
struct DisplayList : Controller::Message<1628> {
    // Null, shown the same and sorted, for the list as it is now, which a change may have put out of order:
    // copying a million shown ids to say so held the window some 12 ms.
    CBasePtr<OVServices::IRecordList> records;
    CBasePtr<OVServices::IRecordList> selected; // Null for none.
    bool sort = true;
    ShownList shows = ShownList::Other;
};

// Adds rows at the end, and keeps the last in view if it was: for results that arrive bit by bit.
struct AppendRecords : Controller::Message<1476> {
    CBasePtr<OVServices::IRecordList> records;
};

// The three below answer whether it was done; a failure has been reported. Editors of the records follow
// them.

struct AddToTrash : Controller::Message<34071> {
    CBasePtr<OVServices::IRecordList> records;
};

struct RestoreFromTrash : Controller::Message<34072> {
    CBasePtr<OVServices::IRecordList> records;
    CBasePtr<OVServices::IRecordList> restored; // Comes back: their new ids.
};

// Asks the user, then deletes for good.
struct EmptyTrash : Controller::Message<34073> {
    bool all = true; // Else only the selected records.
};

// Searches the current group and shows what is found, without selecting another group. Answers false, having
// told the user, when nothing is found.
struct QuickSearchRequest : Controller::Message<1645> {
    Common::SearchSpec search;
};
