#pragma once

#include "desktop/shell/idle/CIdleTask.h"

#include <QTimer>

#include <functional>

namespace Controller {

// Wakes its owner once, at the first idle moment after a delay, which no modal loop is. Keep it as a member.
class ControllerTimerTask : private CIdleTask {
public:
    explicit ControllerTimerTask(std::function<void()> wake);

    // Replaces an earlier request.
    void InstallIdleTimer(std::chrono::milliseconds delay);
    void RemoveIdleTimer();

private:
    bool OnIdleTask() override;

    std::function<void()> m_wake;
    QTimer m_timer;
};

} // namespace Controller
