#pragma once

#include "desktop/shell/features/Feature.h"

// Help > Customizer: the installer's wizard, on the components that are installed; Help > Inkwell for Word:
// the same wizard on the add-in alone.
class CustomizerFeature : public Feature {
public:
    void initialize() override;
};
