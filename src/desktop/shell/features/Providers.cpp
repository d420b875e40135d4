/*
 * Creates the application-wide registry on first use and shares it afterwards.
 */
#include "desktop/shell/features/Providers.h"

Providers& Providers::application()
{
    static Providers providers;
    return providers;
}
