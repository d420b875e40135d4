#pragma once

#include "desktop/tools/duplicates/DualRefItemViewsDialogBase.h"
#include "services/ISyncService.h"

class CSyncController;

// One reference in conflict: the library's version on the left and the server's on the right, each of which
// can be edited before it is kept, with the fields that differ marked.
class ResolveSyncConflictsDlg : public DualRefItemViewsDialogBase {
public:
    enum class Choice { Cancel, Skip, KeepDesktop, KeepWeb, KeepAllDesktop, KeepAllWeb };

    // `number` counts from 1; `library` is the reference's, also when it is in the Trash.
    ResolveSyncConflictsDlg(const RecordId& id, const Quillmark::SyncConflict& conflict, int number,
                            int count, CBasePtr<OVServices::IDatabase> library, QWidget* parent);

    Choice choice() const { return m_choice; }
    // The version to keep, as the user left it: null for the library's own.
    std::string webVersion();
    // Stores the edits made to the library's version.
    bool keepDesktopEdits() { return keep(Left); }
    bool desktopEdited() { return record(Left).recordChanged(); }

private:
    void choose(Choice choice);

    Choice m_choice = Choice::Cancel;
};

// Asks about the references in conflict among those selected, or, where no selected one is, about every
// one of the library, one at a time, and queues a sync for what was settled.
void ResolveSyncConflicts(CSyncController& controller);
