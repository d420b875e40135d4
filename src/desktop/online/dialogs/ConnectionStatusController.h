#pragma once

#include "desktop/shell/windows/AppWindow.h"

class COnlineSearchMgr;
class QComboBox;
class QPlainTextEdit;

// A window, not a controller, that follows what online databases are asked, or the records that they send.
class ConnectionStatusController : public AppWindow {
public:
    explicit ConnectionStatusController(const COnlineSearchMgr& manager);

    void setVisible(bool visible) override;

private:
    void OnUpdateStatus();

    const COnlineSearchMgr& m_manager;
    QComboBox* m_statusType;
    QPlainTextEdit* m_statusText;
};
