#pragma once

#include "addin/dialogs/CModalDialog.h"

class QCheckBox;
class QLineEdit;

// Asks for the online account's e-mail address and password. It keeps nothing itself.
class CLoginDlg : public CModalDialog {
public:
    CLoginDlg();

    std::wstring m_userName;
    std::wstring m_password;
    bool m_rememberPassword = false;
    // That the service refused what was given last, which the dialog says above its fields.
    bool m_refused = false;

    // Installs the dialog as the question that the online library asks when its session has gone.
    static void InstallAsSignInPrompt();

protected:
    void LoadDialogData() override;
    bool SaveDialogData() override;

private:
    void updateLoginButton();

    QLineEdit* m_userNameField;
    QLineEdit* m_passwordField;
    QCheckBox* m_rememberBox;
};
