#pragma once

#include "desktop/shell/features/Feature.h"
#include "desktop/sync/CAppController.h"

#include <memory>

// Sync of a library with the online account, from the Sync command and periodically, and the libraries
// shared with the account.
class SyncFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;

private:
    std::unique_ptr<CAppController> m_app;
};
