#include "addin/commands/format/FormatResultQueue.h"

#include "addin/commands/EntryPoint.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/WTProgress.h"
#include "addin/document/results/ResultTask.h"
#include "addin/link/CAEDispatchDriver.h"
#include "addin/messages/Failures.h"

namespace {

constexpr std::chrono::milliseconds kRetryInterval{10};

void apply(const WT::FormatResult& result)
{
    const WT::DocumentPtr document = WT::IDocument::GetDocumentWithID(result.DocID);
    if (!document)
        return;
    if (const FormatOutcome outcome = ApplyFormatResult(*document, result);
        outcome == FormatOutcome::Outdated || outcome == FormatOutcome::Misplaced)
        FormatBibliography(document, document->GetDocState().pendingFormat()->layout);
}

} // namespace

FormatResultQueue& FormatResultQueue::shared()
{
    // Never destroyed: its timer must not outlive the event loop in a static destructor.
    static auto* const queue = new FormatResultQueue;
    return *queue;
}

FormatResultQueue::FormatResultQueue()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FormatResultQueue::applyNext);
}

void FormatResultQueue::QueueFormatResult(WT::FormatResult result)
{
    m_results.push_back(std::move(result));
    m_timer.start(0);
}

void FormatResultQueue::applyNext()
{
    if (m_results.empty())
        return;
    if (WTProgress::IsEnabled() || CAEDispatchDriver::IsWaiting())
        return m_timer.start(kRetryInterval);

    const WT::FormatResult result = std::move(m_results.front());
    m_results.pop_front();
    {
        // Its checkpoints serve the window, but let no command change the document meanwhile.
        const HoldCommands held;
        const WTProgress::Meter meter;
        RunGuarded([&] { apply(result); });
    }
    emit resultHandled();
    if (!m_results.empty())
        m_timer.start(0);
}
