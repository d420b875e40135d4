/*
 * Switches the calling thread's right to override file permissions.
 */
#include "support/Permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

void ObeyPermissions(bool obey)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2]{};
    syscall(SYS_capget, &header, rights);
    // The permitted set keeps it, so it can come back.
    rights[0].effective = rights[0].permitted & ~(obey ? CAP_TO_MASK(CAP_DAC_OVERRIDE) : 0);
    syscall(SYS_capset, &header, rights);
}
