#pragma once

#include "desktop/shell/features/Feature.h"

// Sync of a library with the online account, from the Sync command and periodically.
class SyncFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
};
