/*
 * Queues commands and runs them in order from a single-shot timer, so that they start from the
 * event loop and not inside the caller. While a call waits for its reply, the timer is set again
 * instead.
 */
#include "addin/link/DeferredCommands.h"

#include "addin/link/CAEDispatchDriver.h"
#include "addin/messages/Failures.h"

#include <QGuiApplication>

using namespace std::chrono_literals;

namespace {

constexpr auto kLongestWaitForActivation = 300ms;
constexpr auto kRetryInterval = 20ms;

} // namespace

DeferredCommands::DeferredCommands()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DeferredCommands::runNext);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Coming to the front ends the wait early; an idle timer stays idle.
        if (state == Qt::ApplicationActive && m_timer.isActive())
            m_timer.start(0);
    });
}

void DeferredCommands::runSoon(Command command)
{
    m_commands.push_back(std::move(command));
    m_timer.start(0);
}

void DeferredCommands::runWhenActivated(Command command)
{
    runSoon(std::move(command));
    // Restarting the timer replaces the zero delay that runSoon has just set.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        m_timer.start(kLongestWaitForActivation);
}

void DeferredCommands::runNext()
{
    if (CAEDispatchDriver::IsWaiting())
        return m_timer.start(kRetryInterval);
    while (!m_commands.empty()) {
        // Taken off the queue before it runs, since a command may itself queue others or clear the
        // queue.
        const Command command = std::move(m_commands.front());
        m_commands.pop_front();
        RunGuarded(command);
    }
}
