#pragma once

#include "desktop/shell/features/Feature.h"
#include "desktop/shell/messages/ApplicationMessages.h"

#include <memory>

class PreferencesController;

// The preferences window, which the Preferences command opens on the panel shown last.
class PreferencesFeature : public Feature {
public:
    PreferencesFeature();
    ~PreferencesFeature() override;

    // Made the first time.
    PreferencesController& showPreferences(PreferencePanel panel);
    PreferencesController& showPreferences();

    void initialize() override;
    void willQuit() override;

private:
    PreferencesController& window();

    std::unique_ptr<PreferencesController> m_window;
};
