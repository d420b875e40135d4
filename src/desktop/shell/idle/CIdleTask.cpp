/*
 * Forwards to the shared manager, which keeps raw pointers, so destruction must withdraw the task.
 */
#include "desktop/shell/idle/CIdleTask.h"

#include "desktop/shell/idle/CIdleTaskManager.h"

CIdleTask::~CIdleTask()
{
    StopIdling();
}

void CIdleTask::StartIdling()
{
    CIdleTaskManager::shared().AddTask(this);
}

void CIdleTask::StopIdling()
{
    CIdleTaskManager::shared().RemoveTask(this);
}
