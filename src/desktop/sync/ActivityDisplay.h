#pragma once

#include "services/ISyncService.h"

class ILibraryWindow;

// Takes the user to what an entry of the activity feed is about: its group or set in the groups pane, its
// references (in the Trash when they were moved there), or a note that they have since been deleted.
class ActivityDisplay {
public:
    explicit ActivityDisplay(ILibraryWindow& library) : m_library(library) {}

    // Whether show() would show or tell something; asks nothing of the user.
    bool canShow(const Quillmark::SyncActivity& activity) const;
    // False when there was nothing to show or tell.
    bool show(const Quillmark::SyncActivity& activity) const;

    // "Ann added 3 new references", `Bo created a new Group "Methods"`; empty for an entry that has no
    // sentence.
    static std::wstring Sentence(const Quillmark::SyncActivity& activity);

private:
    // The library's item of the entry's object, with the kind it has here; nothing when it has gone.
    std::optional<Quillmark::IDatabaseSync::SyncInfo> itemOf(const Quillmark::SyncActivity& activity) const;
    CBasePtr<OVServices::IRecordList> recordsOf(const Quillmark::IDatabaseSync::SyncInfo& item) const;
    // The note for an entry whose object has gone; empty when there is none to give.
    static std::wstring goneNote(const Quillmark::SyncActivity& activity);

    ILibraryWindow& m_library;
};
