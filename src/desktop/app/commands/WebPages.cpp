/*
 * Both functions look the address up as a string first, and use what that gives.
 */
#include "desktop/app/commands/WebPages.h"

#include "foundation/strings/LocalString.h"
#include "widgets/urls/QMURL.h"

void OpenWebPage(std::string_view address)
{
    QMURL::LaunchURL(wLocalString(address));
}

bool HasWebPage(std::string_view address)
{
    return QMURL::HasRealHost(wLocalString(address));
}
