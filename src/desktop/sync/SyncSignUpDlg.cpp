/*
 * Builds the sign-up form and sends what was typed to the service. The constructor starts the
 * address field with the stored user name, doModal runs the dialog, and accept checks the fields,
 * creates the account and ends the dialog only on success. The caller's parameters are held by
 * reference and written only then, so they must outlive the dialog.
 */
#include "desktop/sync/SyncSignUpDlg.h"

#include "desktop/sync/AccountDialog.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "web/sync/SyncFailures.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/progress/ProgressCallback.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using AccountDialog::Refuse;

SyncSignUpDlg::SyncSignUpDlg(CQMWParams& params, SignUpReason reason, QWidget* parent)
    : QDialog(parent),
      m_params(params),
      m_email(new QLineEdit(QString::fromStdWString(params.m_strUsername))),
      m_password(new QLineEdit),
      m_again(new QLineEdit)
{
    setWindowTitle(qLocalString("IDS_SYNC_SIGN_UP_TITLE"));
    setObjectName("syncSignUp");
    QMHelpContext::setSecretIdentity(this, "Sync Sign Up");
    m_email->setMinimumWidth(m_email->fontMetrics().averageCharWidth() * AccountDialog::kFieldCharacters);
    for (QLineEdit* field : {m_password, m_again})
        field->setEchoMode(QLineEdit::Password);

    auto* intro = new QLabel(qLocalString(
        reason == SignUpReason::RegisterAgain ? "IDS_SYNC_SIGN_UP_AGAIN_PROMPT" : "IDS_SYNC_SIGN_UP_PROMPT"));
    intro->setWordWrap(true);
    QDialogButtonBox* buttons = AccountDialog::Buttons(*this, QDialogButtonBox::Cancel);
    QPushButton* signUp =
        buttons->addButton(qLocalString("IDS_SYNC_SIGN_UP_BUTTON"), QDialogButtonBox::AcceptRole);
    signUp->setObjectName("signUp");
    MakeDefaultButton(*signUp);

    auto* form = new QFormLayout(this);
    form->addRow(intro);
    form->addRow(qLocalString("&E-mail address:"), m_email);
    form->addRow(qLocalString("&Password:"), m_password);
    form->addRow(qLocalString("Password &again:"), m_again);
    form->addRow(buttons);
    AccountDialog::Fit(*this);
    // With an address already filled in, typing can start at the password.
    if (!m_email->text().isEmpty())
        m_password->setFocus();
}

bool SyncSignUpDlg::doModal()
{
    return exec() == QDialog::Accepted;
}

void SyncSignUpDlg::accept()
{
    const std::wstring email = m_email->text().toStdWString();
    const std::wstring password = m_password->text().toStdWString();
    // Each branch that does not return sets this, so the field can be used below without a null
    // check.
    QLineEdit* wrong = nullptr;
    // Only the first failed check is told, and no request is made until all three pass: an empty
    // address with two different passwords brings up just the address message.
    if (email.empty()) {
        Refuse(wLocalString("Username cannot be empty"), this);
        wrong = m_email;
    } else if (password.empty()) {
        Refuse(wLocalString("Password cannot be empty"), this);
        wrong = m_password;
    } else if (m_again->text() != m_password->text()) {
        Refuse(wLocalString("IDS_SYNC_SIGN_UP_PASSWORDS_DIFFER"), this);
        wrong = m_again;
    } else {
        const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
        const Quillmark::SyncHelper::SignInResult created = Quillmark::SyncHelper::sign_up(
            Quillmark::SyncHelper::init_settings(), progress.get(), email, password);
        // The parameters are written before the base class's accept, which makes exec return and
        // doModal report true.
        if (created.status == 0) {
            m_params.m_strUsername = email;
            m_params.m_strPassword = password;
            m_params.m_bValid = true;
            QDialog::accept();
            return;
        }
        // A user who cancelled needs no message, but the dialog still stays open. The focus goes
        // to the password only when the service's code names it, and otherwise to the address,
        // also after a cancel.
        if (created.status != QMWebSync::kCancelledSync)
            Refuse(created.message, this);
        wrong = created.serverErrorCode == L"Server.UserStore.invalidPassword" ? m_password : m_email;
    }
    // With the text selected, the next key typed replaces it.
    wrong->setFocus();
    wrong->selectAll();
}
