#pragma once

#include "desktop/preferences/PreferencePage.h"
#include "foundation/prefs/TypedPreferences.h"

class QCheckBox;

// A panel of switches, each a check box over a setting.
class SwitchesPage : public PreferencePage {
    Q_OBJECT

public:
    struct Switch {
        Common::CPrefBool* preference;
        const char* label; // A string key.
    };

    explicit SwitchesPage(std::vector<Switch> switches);

    void load() override;
    void setDefaults() override;
    bool save() override;

    QCheckBox* checkBoxOf(const Common::CPrefBool& preference) const;

private:
    std::vector<std::pair<Switch, QCheckBox*>> m_switches;
};
