#pragma once

#include "desktop/sync/SyncActivationDlg.h"

#include <QDialog>

class QLineEdit;

// Why an account is signed up for: a new one, or the one that the service asked to register again.
enum class SignUpReason { NewAccount, RegisterAgain };

// Creates an online account with an e-mail address and a password, typed twice. It stays open, saying why,
// until the service has taken them or the user cancels.
class SyncSignUpDlg : public QDialog {
public:
    SyncSignUpDlg(CQMWParams& params, SignUpReason reason, QWidget* parent);

    // True once the account is there, with its address and password in the parameters; false leaves them as
    // they were.
    bool doModal();

    void accept() override;

private:
    CQMWParams& m_params;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLineEdit* m_again;
};
