#pragma once

#include "services/ISyncService.h"

#include <optional>
#include <string>
#include <vector>

class ILibraryWindow;

// A line of the activity feed. The feed tells of each object apart; the entries by one person of one
// change to one kind of object, within the minute that a header shows, are one line about all of them.
struct ActivityLine {
    Quillmark::SyncActivity activity; // The first entry, with the count of them all.
    std::vector<std::string> guids, names;

    // The feed's entries, newest first, as lines in the same order.
    static std::vector<ActivityLine> Of(const std::vector<Quillmark::SyncActivity>& entries);
};

// Takes the user to what a line of the activity feed is about: its group or set in the groups pane, its
// references (in the Trash when they were moved there), or a note that they, or some of them, have since
// been deleted.
class ActivityDisplay {
public:
    explicit ActivityDisplay(ILibraryWindow& library) : m_library(library) {}

    // Whether show() would show or tell something; asks nothing of the user.
    bool canShow(const ActivityLine& line) const { return reach(line, false); }
    // False when there was nothing to show or tell.
    bool show(const ActivityLine& line) const { return reach(line, true); }

    // "Ann added 3 new references", `Bo created a new Group "Methods"`; empty for an entry that has no
    // sentence.
    static std::wstring Sentence(const Quillmark::SyncActivity& activity);

private:
    // Shows what the line is about when `act`, else only answers whether it would.
    bool reach(const ActivityLine& line, bool act) const;
    bool reachGroup(const ActivityLine& line, bool act) const;
    bool reachReferences(const ActivityLine& line, bool act) const;
    // Tells the user `note` when `act`; false for none.
    bool tell(const std::wstring& note, bool act) const;
    // The library's item of an object of that type of entry, with the kind it has here; nothing when it has
    // gone.
    std::optional<Quillmark::IDatabaseSync::SyncInfo> itemOf(unsigned type, const std::string& guid) const;
    // The note for an entry whose objects have all gone; empty when there is none to give.
    static std::wstring goneNote(const Quillmark::SyncActivity& activity);

    ILibraryWindow& m_library;
};
