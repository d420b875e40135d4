/*
 * Drives live formatting with two single-shot timers. Input seen by the application's event
 * filter, a handled format result or a document change restarts the quick one, and when that fires
 * it starts the full one. Either runs its scans as a command, and formats if one of them asks for
 * it. Commands hold a WTSuspendBackgroundTasks, whose count keeps both timers off until the last
 * holder is gone.
 */
#include "addin/commands/background/WTAddinState.h"

#include "addin/commands/EntryPoint.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/background/ScanTasks.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/commands/format/FormatResultQueue.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/QMPrefs.h"

#include <QApplication>
#include <QScopeGuard>

std::unique_ptr<WTAddinState> gAddinState;

namespace {

constexpr std::chrono::seconds kQuickScanDelay{1};

void hideFieldCodes()
{
    if (const WT::DocumentPtr document = WT::IDocument::GetActiveDocument())
        document->DoHideFieldCodesPref();
}

} // namespace

WTAddinState::WTAddinState()
{
    m_quickScanTimer.setSingleShot(true);
    m_fullScanTimer.setSingleShot(true);
    connect(&m_quickScanTimer, &QTimer::timeout, this, [this] {
        // Started before the scan, so the full scan follows even when the quick one isn't allowed
        // at this moment.
        m_fullScanTimer.start(std::chrono::seconds(QMPrefs::ScanInterval()));
        DoScanNext({QuickScan, ScanChanges});
    });
    connect(&m_fullScanTimer, &QTimer::timeout, this, [this] { DoScanNext({FullScan}); });
    connect(&FormatResultQueue::shared(), &FormatResultQueue::resultHandled, this,
            &WTAddinState::ResumeBackgroundTasks);
    qApp->installEventFilter(this);
}

bool WTAddinState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
    case QEvent::FocusIn:
        // A window gets them before its widgets do, except for those of an input method.
        if (watched->isWindowType() || event->type() == QEvent::InputMethod)
            ResumeBackgroundTasks();
        break;
    default: break;
    }
    // The filter only watches; true would keep the event from its receiver.
    return false;
}

void WTAddinState::SuspendBackgroundTasks()
{
    m_quickScanTimer.stop();
    m_fullScanTimer.stop();
}

void WTAddinState::ResumeBackgroundTasks()
{
    // Stopping both timers first makes each input start the wait anew. With keys at 0, 0.4 and 0.9
    // seconds the quick scan comes at 1.9, and with an interval of 10 seconds the full one at
    // 11.9, if nothing else happens.
    SuspendBackgroundTasks();
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    if (m_suspendCount == 0 && document && document->NeedsBackgroundTask())
        m_quickScanTimer.start(kQuickScanDelay);
}

bool WTAddinState::IsLegalScanState() const
{
    // All this is tested before CallEntryPoint, which would beep if another command were running.
    // A pressed mouse button may mean that the user is still selecting. The comparisons of view
    // and story types rely on the order of their enumerators.
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    // A command would refuse a document that can't be changed, and some builds would say so at every scan.
    return document && isEditableDocument() && document->NeedsBackgroundTask() && !IsCommandRunning() &&
           gWordApp->IsTextInFront() && QApplication::mouseButtons() == Qt::NoButton &&
           document->GetWordDocument()->ActiveWindow()->View()->Type() < Word::ViewType::Reading &&
           document->GetSelection()->Range()->StoryType() <= Word::StoryType::TextFrame;
}

void WTAddinState::DoScanNext(std::initializer_list<ScanTask> tasks)
{
    if (!IsLegalScanState())
        return;
    CallEntryPoint([&] {
        // The guard acts only when an exception passes, since the last line dismisses it. The
        // document may have been closed by then, hence the test before its settings are used.
        const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
        // Otherwise the message or the question would come back a second after it was closed.
        auto pause = qScopeGuard([&] {
            if (document->IsValidDocument())
                document->settings().SuspendBackgroundScanning();
            UpdateRibbonControls();
        });
        // The first scan that answers true ends the search, so after a conversion by QuickScan the
        // changes aren't looked for; the formatting is due either way.
        if (std::ranges::any_of(tasks, [&](ScanTask task) { return task(document); }))
            FormatBibliography(document, document->settings().GetLayoutSpec());
        pause.dismiss();
    });
}

WTSuspendBackgroundTasks::WTSuspendBackgroundTasks()
{
    hideFieldCodes();
    if (gAddinState) {
        // Holders can be nested: with two of them the count goes 1, 2, 1, 0, and only at 0 do the
        // timers start again.
        ++gAddinState->m_suspendCount;
        gAddinState->SuspendBackgroundTasks();
    }
    atEnd([] {
        if (gAddinState) {
            // The count goes down before the call, which does nothing but stop the timers while it
            // is above 0.
            --gAddinState->m_suspendCount;
            gAddinState->ResumeBackgroundTasks();
        }
        hideFieldCodes();
        UpdateRibbonControls();
    });
}
