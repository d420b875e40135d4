#pragma once

#include "desktop/shell/features/Feature.h"

// Saves what can still be read of a damaged library in a new one.
class RecoverLibraryCommand : public Feature {
public:
    void initialize() override;
};
