/*
 * Runs the guide's animations and one reusable idle timer.
 */
#include "desktop/guide/GuideClock.h"

#include <QVariantAnimation>

void GuideClock::play(QVariantAnimation* animation)
{
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void GuideClock::arm(std::chrono::milliseconds delay, std::function<void()> fire)
{
    // Stopping the timer doesn't drop its connection: without this, a timeout would call the
    // earlier function as well.
    m_idleTimer.disconnect();
    m_idleTimer.setSingleShot(true);
    QObject::connect(&m_idleTimer, &QTimer::timeout, std::move(fire));
    m_idleTimer.start(delay);
}

void GuideClock::disarm()
{
    m_idleTimer.stop();
    m_idleTimer.disconnect();
}
