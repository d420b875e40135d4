#pragma once

#include "desktop/shell/features/Feature.h"

#include <memory>

class CAppUpdate;

// Looks for a newer build quietly at every launch, and with an answer either way from the Help menu.
class UpdatesFeature : public Feature {
public:
    UpdatesFeature();
    ~UpdatesFeature() override;

    void initialize() override;
    void didFinishLaunching() override;
    void willQuit() override;

private:
    void check(bool quiet);

    std::unique_ptr<CAppUpdate> m_check;
};
