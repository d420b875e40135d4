#pragma once

#include "desktop/shell/features/Feature.h"

// Gives the application its library windows.
class LibraryFeature : public Feature {
public:
    void initialize() override;
};
