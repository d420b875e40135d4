/*
 * Offers the guide to the application and opens it from a command or after launch. Both ways go
 * through guide(), so they share one controller, built when first needed.
 */
#include "desktop/guide/GuideFeature.h"

#include "desktop/guide/QMGSController.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/windows/BackgroundLaunch.h"
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kGettingStarted{"help.gettingStarted", "&Getting Started Guide", "", "help-hint"};

} // namespace

// Defined here, where QMGSController is complete, since the unique_ptr must be able to delete it.
GuideFeature::GuideFeature() = default;
GuideFeature::~GuideFeature() = default;

void GuideFeature::initialize()
{
    Providers::application().provide<GuideFeature>(this);
    CommandTarget::of(qApp).handle(kGettingStarted, [this] { guide().gsWindowStartup(); });
}

void GuideFeature::didFinishLaunching()
{
    using Common::Preferences::bShowGettingStartedR7;
    // Returning before the preference is written keeps the guide for a later launch in the
    // foreground.
    if (BackgroundLaunch::isUnderWay() || !bShowGettingStartedR7)
        return;
    // Launching doesn't wait for the disk.
    Platform::PreferenceDomain::application().setValueAside(bShowGettingStartedR7.key(), "0");
    guide().gsWindowStartup();
}

QMGSController& GuideFeature::guide()
{
    if (!m_guide)
        m_guide = std::make_unique<QMGSController>();
    return *m_guide;
}
