#pragma once

#include "desktop/shell/features/Feature.h"

// The Help menu: the help book and the product's web pages.
class HelpCommands : public Feature {
public:
    void initialize() override;
};
