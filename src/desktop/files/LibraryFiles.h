#pragma once

#include "desktop/shell/features/Feature.h"

// Whole libraries as files: converting older ones, compressing and expanding, and making packages.
class LibraryFiles : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
};
