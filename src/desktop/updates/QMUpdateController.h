#pragma once

#include "desktop/updates/CAppUpdateInfo.h"
#include "foundation/net/URLDownload.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

// A dialog, the prompt for one update: its title, its message, its page or readme, and three buttons. It ends
// with 1 to install (or, for an announcement, to open its page), 2 to skip this version, 0 to cancel, and 3
// when the user may not install updates.
class QMUpdateController : public QDialog {
public:
    explicit QMUpdateController(QWidget* parent = nullptr);

    void setAppUpdateInfo(const CAppUpdateInfo& entry);
    void setDownloadAndInstall(bool downloadAndInstall);
    int showWindow();

    // The prompt of the update check.
    static int Ask(const CAppUpdateInfo& entry, bool downloadAndInstall);

private:
    void fill();
    void onClickInstall();
    void showDownloaded(const QMURL::DownloadResult& result, bool asPage, const std::wstring& address);

    CAppUpdateInfo m_appUpdateInfo;
    bool m_bIsDownloadAndInstall = true;
    QLabel* m_messageText;
    QTextBrowser* m_contentView;
    QPushButton* m_installButton;
};
