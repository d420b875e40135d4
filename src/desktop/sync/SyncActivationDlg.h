#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// The account that the sign-in dialog shows and hands back. The caller owns it; the dialog writes into it.
struct CQMWParams {
    CQMWParams();

    void SetUsername(const wchar_t* text) { m_strUsername = text; }
    void SetPassword(const wchar_t* text) { m_strPassword = text; }
    bool isValid() const { return m_bValid; }

    std::wstring m_strUsername;
    std::wstring m_strPassword;
    std::wstring m_strForgotPasswordURL;
    bool m_bValid = false; // Set once the dialog has ended with OK.
};

// What the account is asked for, which the dialog says.
enum class SignInPurpose { Sync, SharedLibraries, JournalSuggestions };

// Asks for the online account's e-mail address and password, with a link to the page for a forgotten one.
class SyncActivationDlg : public QDialog {
public:
    SyncActivationDlg(CQMWParams& params, SignInPurpose purpose, QWidget* parent);

    // True for OK, when the parameters hold exactly what was typed; false leaves them as they were.
    bool doModal();

    void accept() override;

private:
    void signUp();

    CQMWParams& m_params;
    QLineEdit* m_email;
    QLineEdit* m_password;
};
