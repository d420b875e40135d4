#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

// A dialog that shows the page at which the user signs in before full texts are looked for, in a window of
// its own. The cookies that the page sets join those of every download.
class FindFullTextLoginController : public QDialog {
    Q_OBJECT

public:
    // True when the user ended the window with Continue (Done without a Cancel button). An address that
    // isn't a web page is refused, with an alert, and opens nothing.
    static bool runDlg(const std::wstring& address, bool withCancelButton, QWidget* parent = nullptr);

    FindFullTextLoginController(const QUrl& address, bool withCancelButton, QWidget* parent);
    ~FindFullTextLoginController() override;

    static bool checkUrlFormat(const QUrl& address);

private:
    void loadingChanged(const QWebEngineLoadingInfo& loading);

    QWebEngineProfile* m_profile;
    QWebEngineView* m_view;
    QProgressBar* m_spinner;
    QPushButton* m_continue;
    bool m_permitAlerts = true;
};

// What this shared object exports to the feature that loads it by path: runDlg.
extern "C" bool FindFullTextLogin(const wchar_t* address, bool withCancelButton, QWidget* parent);
