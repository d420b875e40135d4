#pragma once

#include "desktop/shell/messages/ApplicationMessages.h"

class PreferencePage;

// A panel of the preferences window. Adding one is a row of kPreferencePanels.
struct PanelRow {
    PreferencePanel panel;
    const char* title;     // A string key.
    const char* helpTopic; // As content/help names it.
    PreferencePage* (*create)();
};

// By panel number, which is also the order of the list.
extern const std::vector<PanelRow> kPreferencePanels;
