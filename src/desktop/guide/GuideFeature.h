#pragma once

#include "desktop/shell/features/Feature.h"

#include <memory>

class QMGSController;

// The getting-started guide, from the Help menu and once at the first launch.
class GuideFeature : public Feature {
public:
    GuideFeature();
    ~GuideFeature() override;

    void initialize() override;
    void didFinishLaunching() override;

    // Made the first time.
    QMGSController& guide();

private:
    std::unique_ptr<QMGSController> m_guide;
};
