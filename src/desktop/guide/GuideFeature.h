#pragma once

#include "desktop/shell/features/Feature.h"

#include <memory>

class QMGSController;

// The getting-started guide, from the Help menu and once at the first launch of each version.
class GuideFeature : public Feature {
public:
    // The user default that holds the version for which the guide last opened by itself.
    static constexpr std::string_view kShownForVersion = "GettingStartedShownForVersion";

    GuideFeature();
    ~GuideFeature() override;

    void initialize() override;
    void didFinishLaunching() override;

    // Made the first time.
    QMGSController& guide();

private:
    std::unique_ptr<QMGSController> m_guide;
};
