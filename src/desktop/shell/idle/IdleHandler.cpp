#include "desktop/shell/idle/IdleHandler.h"

#include "desktop/shell/idle/CIdleTaskManager.h"
#include "widgets/commands/CommandRouter.h"

#include <QAbstractEventDispatcher>

namespace {

// A burst of events gives the parked tasks one turn, not one each.
constexpr std::chrono::milliseconds kPassDelay{20};

} // namespace

IdleHandler::IdleHandler()
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.callOnTimeout(this, &IdleHandler::doIdleProcessing);
    m_nextPass.setSingleShot(true);
    m_nextPass.callOnTimeout(this, [this] {
        m_wokeForTasks = true;
        CIdleTaskManager::shared().ResetIdleTasks();
        scheduleSlice();
    });

    connect(&CIdleTaskManager::shared(), &CIdleTaskManager::taskAdded, this, &IdleHandler::scheduleSlice);
    // This is also emitted when a long operation has ended.
    connect(&CommandRouter::shared(), &CommandRouter::statesChanged, this, &IdleHandler::scheduleSlice);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &IdleHandler::onAboutToBlock);
    // A pass of events begins as the thread may wait for them, or is woken to serve them without waiting.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [] { CIdleTaskManager::shared().passBegins(); });
    scheduleSlice();
}

void IdleHandler::doIdleProcessing()
{
    // A long operation lets events through in the middle of its work on a library.
    if (CommandRouter::shared().isHeldBack())
        return;
    CIdleTaskManager::shared().DoIdleTasks();
    m_wokeForTasks = true;
    scheduleSlice();
}

void IdleHandler::scheduleSlice()
{
    if (CIdleTaskManager::shared().hasDueTasks() && !CommandRouter::shared().isHeldBack() &&
        !m_nextSlice.isActive())
        m_nextSlice.start(0);
}

void IdleHandler::onAboutToBlock()
{
    CIdleTaskManager::shared().passBegins();
    scheduleSlice();
    // Our own timers are no news for the parked tasks.
    if (std::exchange(m_wokeForTasks, false) || m_nextSlice.isActive() || m_nextPass.isActive())
        return;
    if (CIdleTaskManager::shared().hasParkedTasks())
        m_nextPass.start(kPassDelay);
}
