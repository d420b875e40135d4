#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

class QVariantAnimation;

// The time of the getting-started guide: its animations and its idle timer. Tests give one that they
// advance by hand.
class GuideClock {
public:
    virtual ~GuideClock() = default;

    // Plays the animation to its end; it is deleted when it stops.
    virtual void play(QVariantAnimation* animation);
    // Calls `fire` once, after `delay`, unless armed again or disarmed first.
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> fire);
    virtual void disarm();

private:
    QTimer m_idleTimer;
};
