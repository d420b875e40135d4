/*
 * Runs the import of the watched folder from a timer that sets itself anew after each run.
 * Configure creates or drops the folder object to suit the preferences; folder changes and the
 * opening of a library bring the next run forward. OnTimer hands the folder to the first library
 * that can import, then picks the next delay by what it saw. The delays all go through
 * InstallTimer, which also keeps the watcher attached to the folder.
 */
#include "desktop/import/watch/CPdfAutoImportTrigger.h"

#include "desktop/import/CImportController.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/windows/ApplicationState.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"

#include <QDir>

namespace {

CImportController* targetController()
{
    for (ILibraryWindow* library : QMDocumentController::shared().libraryDocuments()) {
        if (auto* controller = library->providers().find<CImportController>();
            controller && controller->canImport())
            return controller;
    }
    return nullptr;
}

} // namespace

CPdfAutoImportTrigger::CPdfAutoImportTrigger(Periods periods) : m_periods(periods)
{
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                     [this] { OnFolderContentsChanged(); });
}

void CPdfAutoImportTrigger::Configure()
{
    const bool enabled = Common::Preferences::bPdfAutoImportEnabled;
    const CPath path = QDir::cleanPath(Common::Preferences::strPdfAutoImportFolder.qstring());
    // The same folder keeps its object, which remembers the files that were imported but couldn't
    // be moved. A new object would offer them again and repeat its error messages.
    if (enabled && m_folder && m_folder->path() == path)
        return;
    // InstallTimer adds a path only when none is watched, so the old one has to go first.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder = enabled ? std::make_shared<WatchedFolder>(path, m_periods.settle) : nullptr;
    InstallTimer(m_periods.afterChange);
}

void CPdfAutoImportTrigger::OnOpenLibrary()
{
    Configure();
    // No delay, as files may have been waiting for a library that can take them.
    InstallTimer({});
}

void CPdfAutoImportTrigger::OnTimer()
{
    // Held, since the preferences can change while the import lets events through.
    const std::shared_ptr<WatchedFolder> folder = m_folder;
    const bool busy = IsApplicationBusy();
    // Cleared before the import, so that a change arriving while it runs is still seen below and
    // leads to another run soon.
    m_folderChanged = false;
    CImportController* controller = busy ? nullptr : targetController();
    if (controller)
        RunReportingFailures([&] { controller->importWatchedFolder(*folder); });
    // Waiting for the long period would be too slow when the application was busy or a file was
    // still being written. If no library can import, the long period will do, since opening one
    // starts a run at once.
    const bool soon = busy || m_folderChanged || (controller && folder->hasUnsettledFiles());
    InstallTimer(soon ? m_periods.afterChange : m_periods.otherwise);
}

void CPdfAutoImportTrigger::OnFolderContentsChanged()
{
    m_folderChanged = true;
    InstallTimer(m_periods.afterChange);
}

void CPdfAutoImportTrigger::InstallTimer(std::chrono::milliseconds delay)
{
    // With the timer removed while there is no folder, OnTimer can use its folder without a null
    // check. After an import this also catches auto-import having been turned off meanwhile.
    if (!m_folder)
        return m_timer.RemoveIdleTimer();
    // Each time, since the folder may have been missing or replaced.
    if (m_watcher.directories().isEmpty() && m_folder->path().is_directory())
        m_watcher.addPath(m_folder->path().qstring());
    m_timer.InstallIdleTimer(delay);
}
