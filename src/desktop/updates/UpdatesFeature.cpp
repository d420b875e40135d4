#include "desktop/updates/UpdatesFeature.h"

#include "desktop/updates/CAppUpdate.h"
#include "desktop/updates/QMUpdateController.h"
#include "foundation/prefs/Preferences.h"
#include "platform/Folders.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>
#include <QTimer>

namespace {

constexpr Command kCheckForUpdates{"help.checkForUpdates", "Check for &Updates...", "", "view-refresh"};

} // namespace

UpdatesFeature::UpdatesFeature() = default;
UpdatesFeature::~UpdatesFeature() = default;

void UpdatesFeature::initialize()
{
    // Offered as the other web services are, whatever their server: one that can't be reached says so.
    CommandTarget::of(qApp).handle(kCheckForUpdates, [this] { check(false); });
}

void UpdatesFeature::didFinishLaunching()
{
    // A quiet check can only fail quietly where no server can answer, so none asks the name servers.
    if (Common::Preferences::bCheckForUpdate && CAppUpdate::HasUpdateServer())
        check(true);
}

void UpdatesFeature::willQuit()
{
    m_check.reset();
}

void UpdatesFeature::check(bool quiet)
{
    // A check from the menu takes the place of one that is still under way.
    m_check = std::make_unique<CAppUpdate>(CAppUpdate::Host{
        .prompt = &QMUpdateController::Ask,
        .quit =
            [] { QTimer::singleShot(0, qApp, [] { CommandRouter::shared().run("file.quit", nullptr); }); },
        .publicKey = CPath(Platform::Folders::resources()) / L"Updates" / L"UpdateKey.pem",
    });
    m_check->check_for_updates(quiet);
}
