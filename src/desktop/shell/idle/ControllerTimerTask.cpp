#include "desktop/shell/idle/ControllerTimerTask.h"

#include <QApplication>

namespace Controller {

namespace {

constexpr std::chrono::milliseconds kModalRetry{500};

} // namespace

ControllerTimerTask::ControllerTimerTask(std::function<void()> wake) : m_wake(std::move(wake))
{
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout([this] { StartIdling(); });
}

void ControllerTimerTask::InstallIdleTimer(std::chrono::milliseconds delay)
{
    StopIdling();
    m_timer.start(delay);
}

void ControllerTimerTask::RemoveIdleTimer()
{
    StopIdling();
    m_timer.stop();
}

bool ControllerTimerTask::OnIdleTask()
{
    StopIdling();
    // A modal loop is no idle moment: the wake looks again a little later, until it has ended.
    if (QApplication::activeModalWidget()) {
        m_timer.start(kModalRetry);
        return false;
    }
    const auto wake = m_wake; // A copy, since it may destroy the owner.
    wake();
    return false;
}

} // namespace Controller
