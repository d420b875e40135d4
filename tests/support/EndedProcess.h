#pragma once

#include <sys/types.h>

// The id of a process of this machine that has ended, as one that was killed leaves in its staging names.
pid_t EndedProcess();
