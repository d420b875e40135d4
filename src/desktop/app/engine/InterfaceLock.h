#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QMProgressWindowController;

// Keeps the user out, behind a progress window that can't be cancelled. Locks don't nest.
class InterfaceLock : public QObject {
public:
    InterfaceLock();

    // False when it is locked already.
    bool lock(const QString& prompt);
    // A lock that keeps its window alive by itself, and ends when the word processor goes away.
    bool lockForWordProcessor(const QString& prompt);
    // False when it is not locked.
    bool unlock();

    bool isHeldByWordProcessor() const { return m_animation.isActive(); }

private:
    void animate();

    std::shared_ptr<QMProgressWindowController> m_progress;
    QTimer m_animation;
    QMetaObject::Connection m_disconnection;
};
