/*
 * Forks a child that exits at once and waits for it, so that it doesn't stay behind as a zombie.
 */
#include "support/EndedProcess.h"

#include <sys/wait.h>
#include <unistd.h>

pid_t EndedProcess()
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    return ended;
}
