#pragma once

#include "desktop/shell/features/Feature.h"

// Term lists: the Tools menu's commands for them, which also serve the field rows of the editors and the
// search, and the subject bibliography.
class TermsFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
};
