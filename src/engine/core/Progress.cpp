/*
 * Keeps the progress window alive and listening while the engine works. Work on the calling thread
 * counts its steps through a ProgressScope, which passes on only some of them; work elsewhere is
 * waited for in short slices, with the window served between them. A cancel comes back as false
 * from the progress object, and becomes either a thrown Status::Cancelled or a false answer, as
 * the caller chose.
 */
#include "engine/core/Progress.h"

#include "engine/core/Guard.h"
#include "engine/core/UserInterface.h"
#include "foundation/strings/LocalString.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <limits>

using OVServices::IProgress;

namespace Engine {

namespace {

constexpr std::size_t kReportsPerOperation = 500;
// How often a caller that waits for the pool asks the progress to serve the window, which serves it at its
// own pace.
constexpr auto kServeInterval = std::chrono::milliseconds(10);

// Answers true throughout, so work that runs without a window is never taken for cancelled.
class SilentProgress final : public CBaseObject<IProgress> {
public:
    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return true; }
    bool UpdateProgress(int) override { return true; }
    bool CheckProgress() override { return true; }
    bool IsIndeterminate() const override { return true; }
};

} // namespace

// Falls back to silence both when there is no application and when it gives no dialog, so callers
// get an object either way.
CBasePtr<IProgress> CreateProgress()
{
    if (const auto application = UserInterface::instance().callback()) {
        if (auto dialog = application->GetProgressDialog())
            return dialog;
    }
    return CreateInstance<SilentProgress>();
}

CBasePtr<IProgress> CreateUndoableProgress()
{
    if (const auto application = UserInterface::instance().callback()) {
        if (auto dialog = application->GetUndoableProgressDialog())
            return dialog;
    }
    return CreateInstance<SilentProgress>();
}

// The bar counts in int, so a large total is scaled down: 5,000,000,000 steps give a unit of 3 and
// a bar that ends at 1,666,666,666. A total of 1,000 gives a unit of 1 and a stride of 3.
ProgressScope::ProgressScope(IProgress* progress, std::size_t total, std::string_view promptKey)
    : m_progress(progress),
      m_prompt(Common::LocalString(promptKey)),
      m_unit(total / std::numeric_limits<int>::max() + 1),
      m_stride(total / kReportsPerOperation + 1)
{
    if (m_progress)
        m_progress->BeginProgress(0, static_cast<int>(total / m_unit), m_prompt);
}

ProgressScope::ProgressScope(const ProgressScope& whole, std::size_t total)
    : m_progress(whole.m_progress), m_unit(1), m_stride(total / kReportsPerOperation + 1), m_isPiece(true)
{
}

ProgressScope::~ProgressScope()
{
    if (m_progress && !m_isPiece)
        m_progress->EndProgress();
}

void ProgressScope::step(std::size_t count)
{
    m_done += count;
    if (!m_progress || m_done < m_nextReport)
        return;
    // The first step reports, as m_nextReport begins at 0. Single steps with a stride of 3 then
    // report at 1, 4, 7 and so on.
    m_nextReport = m_done + m_stride;
    if (m_isPiece)
        return serve();
    // Steps past the total, as an indeterminate bar takes, must not wrap round.
    const std::size_t value = std::min<std::size_t>(m_done / m_unit, std::numeric_limits<int>::max());
    Require(m_progress->UpdateProgress(static_cast<int>(value)), Status::Cancelled);
}

void ProgressScope::pastUndoing() const
{
    if (m_progress && !m_isPiece)
        m_progress->BeginProgressNoCancel(0, 0, m_prompt);
}

void ServeWindow(IProgress* progress)
{
    if (progress)
        Require(progress->CheckProgress(), Status::Cancelled);
}

namespace {

template <class Future>
bool serveUntil(IProgress* progress, const Future& end, OnCancel onCancel)
{
    // The window may be due as the wait begins, as after a commit that took its time.
    bool answered = true;
    // Serves once even if the end is already there. Under WaitOn the progress is asked again after
    // a cancel, so the window keeps answering, while `answered` stays false.
    do {
        if (onCancel == OnCancel::Throw)
            ServeWindow(progress);
        else if (progress)
            answered = progress->CheckProgress() && answered;
    } while (end.wait_for(kServeInterval) != std::future_status::ready);
    return answered;
}

} // namespace

bool ServeUntil(IProgress* progress, const std::future<void>& end, OnCancel onCancel)
{
    return serveUntil(progress, end, onCancel);
}

bool ServeUntil(IProgress* progress, const std::shared_future<void>& end, OnCancel onCancel)
{
    return serveUntil(progress, end, onCancel);
}

bool ServeWhile(IProgress* progress, const std::function<void()>& work)
{
    if (!progress) {
        work();
        return true;
    }
    // Shared with the task, so that the promise outlives set_value even when the waiting thread
    // wakes and leaves first.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    QThreadPool::globalInstance()->start([&work, ended] {
        try {
            work();
            ended->set_value();
        } catch (...) {
            ended->set_exception(std::current_exception());
        }
    });
    // The task holds `work` by reference, so a cancel must not end the wait: leaving early would
    // let the task run on with a dangling reference.
    const bool answered = ServeUntil(progress, end, OnCancel::WaitOn);
    // Rethrows what the work threw, which therefore takes precedence over a cancel.
    end.get();
    return answered;
}

} // namespace Engine
