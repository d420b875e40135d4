#pragma once

#include "desktop/online/COnlineSearchMgr.h"
#include "desktop/online/lookup/DoiLookup.h"
#include "desktop/shell/features/Feature.h"

class ConnectionStatusController;

// Online databases: their groups and searches in each library, the connection status, and the lookup of DOIs.
// It comes after the groups, the search pane and the content files.
class OnlineFeature : public Feature {
public:
    OnlineFeature();
    ~OnlineFeature() override;

    QVariantMap defaults() const override;
    void initialize() override;
    void attach(ILibraryWindow& library) override;
    void willQuit() override;

private:
    bool isStatusShowing() const;
    void OnShowConnectionStatus();

    COnlineSearchMgr m_manager;
    DoiLookup m_doiLookup{m_manager};
    std::unique_ptr<ConnectionStatusController> m_statusWindow;
};
