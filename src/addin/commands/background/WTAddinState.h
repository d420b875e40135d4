#pragma once

#include "addin/document/Guards.h"
#include "addin/document/IDocument.h"

#include <QTimer>

// Live formatting. It scans the active document a second after the user's last input, and once more, in
// full, after the scan interval of the preferences. Then it sleeps until the next input.
class WTAddinState : public QObject {
public:
    WTAddinState();

    // As if there had been input; the timers stay off for a document that needs no scanning.
    void ResumeBackgroundTasks();

private:
    friend struct WTSuspendBackgroundTasks;
    using ScanTask = bool (*)(const WT::DocumentPtr&);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void SuspendBackgroundTasks();
    bool IsLegalScanState() const;
    void DoScanNext(std::initializer_list<ScanTask> tasks);

    QTimer m_quickScanTimer;
    QTimer m_fullScanTimer;
    int m_suspendCount = 0;
};

// Null while the add-in isn't running, and in a run without a user.
extern std::unique_ptr<WTAddinState> gAddinState;

// No scan starts while a command holds this. Afterwards the ribbon shows what the command has changed.
struct WTSuspendBackgroundTasks : WT::ScopeGuard {
    WTSuspendBackgroundTasks();
};
