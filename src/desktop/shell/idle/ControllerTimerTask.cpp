#include "desktop/shell/idle/ControllerTimerTask.h"

namespace Controller {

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
    const auto wake = m_wake; // A copy, since it may destroy the owner.
    wake();
    return false;
}

} // namespace Controller
