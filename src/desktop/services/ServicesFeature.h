#pragma once

#include "desktop/shell/features/Feature.h"

// Answers qmservice: finds references in the open libraries and keeps the hits for the rows that it asks
// for next, and gives temporary citations of a hit or of the frontmost library's selection.
class ServicesFeature : public Feature {
public:
    ~ServicesFeature() override;

    void didFinishLaunching() override;
};
