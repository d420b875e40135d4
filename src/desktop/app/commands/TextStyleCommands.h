#pragma once

#include "desktop/shell/features/Feature.h"

// Font, Size and Style, for whatever styled text has the keyboard.
class TextStyleCommands : public Feature {
public:
    void initialize() override;
};
