#pragma once

#include "addin/dialogs/CModalDialog.h"

class QCheckBox;
class QLineEdit;

// Asks for the user name and password of an HTTP proxy that refused a call. It keeps nothing itself.
class CProxyServerLoginDlg : public CModalDialog {
public:
    // The port is left out when it is 0.
    CProxyServerLoginDlg(const QString& address, int port);

    std::wstring m_userName;
    std::wstring m_password;
    bool m_rememberLogin = false;

    // Installs the dialog as the question of the web services for a proxy's credentials.
    static void InstallAsProxyPrompt();

protected:
    void LoadDialogData() override;
    bool SaveDialogData() override;

private:
    QLineEdit* m_userNameField;
    QLineEdit* m_passwordField;
    QCheckBox* m_rememberBox;
};
