#pragma once

#include "desktop/shell/features/Feature.h"

// The tools that rework many references at once: changing text and fields, finding duplicates, updating
// references from online databases, and the summaries of a reference and of a library.
class ToolsFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
};
