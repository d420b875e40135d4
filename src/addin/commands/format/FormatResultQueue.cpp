#include "addin/commands/format/FormatResultQueue.h"

#include "addin/commands/EntryPoint.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/WTProgress.h"
#include "addin/document/results/ResultTask.h"
#include "addin/link/CAEDispatchDriver.h"
#include "addin/messages/Failures.h"

#include <QDeadlineTimer>
#include <QEventLoop>

namespace {

enum class Text { Formatting = 22015 };

constexpr std::chrono::milliseconds kRetryInterval{10};
// As long as the application takes to give up a format request.
constexpr std::chrono::seconds kLongestFormat{60};

} // namespace

void FormatResultQueue::apply(const WT::FormatResult& result)
{
    const WT::DocumentPtr document = WT::IDocument::GetDocumentWithID(result.DocID);
    if (!document)
        return;
    // Citations that the result found out of place are moved by the format asked again, in its step.
    if (const FormatOutcome outcome = ApplyFormatResult(*document, result);
        outcome == FormatOutcome::Outdated || outcome == FormatOutcome::Misplaced)
        FormatBibliography(document, document->GetDocState().pendingFormat()->layout);
}

void FormatResultQueue::ApplyAwaited(const WT::DocumentPtr& document)
{
    const std::optional<WT::PendingFormat>& pending = document->GetDocState().pendingFormat();
    if (!pending)
        return;
    const int documentId = document->GetDocID(), requestId = pending->requestId;
    const auto answer = [&] {
        return std::ranges::find_if(m_results, [&](const WT::FormatResult& result) {
            return result.DocID == documentId && result.RequestID == requestId;
        });
    };
    const auto isAwaited = [&] {
        const std::optional<WT::PendingFormat>& awaited = document->GetDocState().pendingFormat();
        return awaited && awaited->requestId == requestId;
    };
    const WTProgress::Waiting waiting(LoadString(Text::Formatting));
    const QDeadlineTimer deadline(kLongestFormat);
    while (answer() == m_results.end()) {
        if (deadline.hasExpired() || !isAwaited() || !waiting.serve())
            return;
        // The answer is an event from the application; the user's input waits, as during any call.
        QEventLoop loop;
        QTimer::singleShot(kRetryInterval, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const auto found = answer();
    const WT::FormatResult result = std::move(*found);
    m_results.erase(found);
    apply(result);
}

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
