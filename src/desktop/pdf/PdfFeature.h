#pragma once

#include "desktop/shell/features/Feature.h"

// The PDF pane of the library window, and what the reference windows need for theirs.
class PdfFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
};
