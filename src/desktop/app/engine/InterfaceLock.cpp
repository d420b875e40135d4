/*
 * Holds the interface locked behind a progress window, where m_progress is both the window and the
 * sign that a lock is held. A lock for the word processor adds a timer that keeps the window alive
 * and a connection that unlocks when the link closes.
 */
#include "desktop/app/engine/InterfaceLock.h"

#include "desktop/shell/addin/AddinEvents.h"
#include "platform/events/EventConnection.h"
#include "widgets/progress/QMProgressWindowController.h"

namespace {

constexpr std::chrono::milliseconds kAnimationInterval{100};

} // namespace

InterfaceLock::InterfaceLock()
{
    m_animation.callOnTimeout(this, &InterfaceLock::animate);
}

bool InterfaceLock::lock(const QString& prompt)
{
    if (m_progress)
        return false;
    m_progress = std::make_shared<QMProgressWindowController>(prompt);
    m_progress->beginProgressNoCancel();
    return true;
}

bool InterfaceLock::lockForWordProcessor(const QString& prompt)
{
    const auto link = WordProcessorLink();
    if (!link || !lock(prompt))
        return false;
    // A word processor that goes away can't unlock any more, and without this the interface would
    // stay locked.
    m_disconnection = connect(link.get(), &Platform::EventConnection::closed, this, &InterfaceLock::unlock);
    m_animation.start(kAnimationInterval);
    return true;
}

bool InterfaceLock::unlock()
{
    if (!m_progress)
        return false;
    // After a plain lock there is no timer running and no live connection, and these two lines do
    // nothing.
    m_animation.stop();
    disconnect(m_disconnection);
    // The member is emptied before the window ends, so that an unlock that arrives meanwhile finds
    // no lock and answers false.
    std::exchange(m_progress, nullptr)->endProgress();
    return true;
}

void InterfaceLock::animate()
{
    // A copy, since the events that it lets through may unlock.
    if (const auto progress = m_progress)
        progress->checkProgress();
}
