/*
 * Registers the Preferences command and keeps the single window that it opens. Both
 * showPreferences overloads get the window from window(), which builds it on the first request and
 * reuses it afterwards.
 */
#include "desktop/preferences/PreferencesFeature.h"

#include "desktop/preferences/PreferencesController.h"
#include "desktop/shell/features/Providers.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kPreferences{"edit.preferences", "Pr&eferences...", "Ctrl+,", ""};

} // namespace

PreferencesFeature::PreferencesFeature()
{
    Providers::application().provide<PreferencesFeature>(this);
}

// Defined here, where PreferencesController is a complete type, as the unique_ptr needs to delete
// it.
PreferencesFeature::~PreferencesFeature() = default;

void PreferencesFeature::initialize()
{
    CommandRegistry::add({&kPreferences});
    CommandTarget::of(qApp).handle(kPreferences, [this] { showPreferences(); });
}

void PreferencesFeature::willQuit()
{
    // The window has no parent that would delete it.
    m_window.reset();
}

PreferencesController& PreferencesFeature::window()
{
    if (!m_window)
        m_window = std::make_unique<PreferencesController>();
    return *m_window;
}

PreferencesController& PreferencesFeature::showPreferences(PreferencePanel panel)
{
    window().showPreferences(static_cast<int>(panel));
    return *m_window;
}

PreferencesController& PreferencesFeature::showPreferences()
{
    // A PreferencePanel value, not a list row.
    window().showPreferences(
        static_cast<int>(PreferenceDomain::application().integer("prefLastPanelSelected")));
    return *m_window;
}
