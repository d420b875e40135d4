#include "desktop/web/WebServicesFeature.h"

#include "desktop/web/ProxyAuthorizationController.h"
#include "web/SitePrefs.h"

void WebServicesFeature::initialize()
{
    SetAuthorizationPrompt(&ProxyAuthorizationController::Ask);
}

void WebServicesFeature::willQuit()
{
    SetAuthorizationPrompt(nullptr);
}
