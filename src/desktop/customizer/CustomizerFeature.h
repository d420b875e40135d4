#pragma once

#include "desktop/shell/features/Feature.h"

// Help > Customizer: the installer's wizard, on the components that are installed.
class CustomizerFeature : public Feature {
public:
    void initialize() override;
};
