#pragma once

#include "desktop/import/watch/WatchedFolder.h"
#include "desktop/shell/idle/ControllerTimerTask.h"

#include <QFileSystemWatcher>

// Decides when the watched folder is imported, into the frontmost library that can take it: soon after the
// folder has changed, and now and then in case a change went unnoticed.
class CPdfAutoImportTrigger {
public:
    struct Periods {
        std::chrono::milliseconds afterChange = std::chrono::seconds(10);
        std::chrono::milliseconds otherwise = std::chrono::minutes(5);
        std::chrono::milliseconds settle = std::chrono::seconds(5);
    };

    explicit CPdfAutoImportTrigger(Periods periods);

    // Takes up the preferences.
    void Configure();
    void OnOpenLibrary();

private:
    void OnTimer();
    void OnFolderContentsChanged();
    void InstallTimer(std::chrono::milliseconds delay);

    Periods m_periods;
    std::shared_ptr<WatchedFolder> m_folder; // Null while auto-import is off.
    QFileSystemWatcher m_watcher;
    Controller::ControllerTimerTask m_timer{[this] { OnTimer(); }};
    bool m_folderChanged = false;
};
