#pragma once

#include "desktop/shell/features/Feature.h"

// Change Case and Remove Formatting, for whatever text has the keyboard.
class TextCommands : public Feature {
public:
    void initialize() override;

private:
    std::size_t m_nextCase = 0; // The one that has the cycling shortcut.
};
