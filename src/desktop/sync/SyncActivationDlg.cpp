/*
 * Shows the sign-in dialog and carries the account between its fields and the caller's CQMWParams.
 * The constructor fills the fields from the parameters, doModal runs the dialog and writes back,
 * and accept keeps it open until both fields have text. The sign-up button runs a second dialog,
 * puts the new account into the same fields and then goes through accept, so both ways end in the
 * same checks and the same write-back.
 */
#include "desktop/sync/SyncActivationDlg.h"

#include "desktop/sync/AccountDialog.h"
#include "desktop/sync/SyncSignUpDlg.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/Keychain.h"
#include "sharedkit/QMHelpContext.h"
#include "web/SitePrefs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Title and prompt are keys for qLocalString, looked up when a dialog is built.
struct Wording {
    SignInPurpose purpose;
    const char* title;
    const char* prompt;
};

// Needs a row for each SignInPurpose: WordingFor dereferences what it finds without checking for
// the end of the table.
constexpr Wording kWordings[] = {
    {SignInPurpose::Sync, "IDS_SYNC_SIGN_IN_TITLE", "IDS_SYNC_SIGN_IN_PROMPT"},
    {SignInPurpose::SharedLibraries, "IDS_SHARED_LIBRARY_SIGN_IN_TITLE", "IDS_SHARED_LIBRARY_SIGN_IN_PROMPT"},
    {SignInPurpose::JournalSuggestions, "IDS_JOURNALS_SIGN_IN_TITLE", "IDS_JOURNALS_SIGN_IN_PROMPT"},
};

const Wording& WordingFor(SignInPurpose purpose)
{
    return *std::ranges::find(kWordings, purpose, &Wording::purpose);
}

} // namespace

// Looks up the page for a forgotten password at once, so the dialog finds it in whatever
// parameters it is given.
CQMWParams::CQMWParams()
{
    CSitePrefs::GetSetting(CSitePrefs::kForgotPassword, m_strForgotPasswordURL);
}

// Keeps a reference to the parameters, which doModal writes to, so they must outlive the dialog.
SyncActivationDlg::SyncActivationDlg(CQMWParams& params, SignInPurpose purpose, QWidget* parent)
    : QDialog(parent),
      m_params(params),
      m_email(new QLineEdit(QString::fromStdWString(params.m_strUsername))),
      m_password(new QLineEdit(QString::fromStdWString(params.m_strPassword)))
{
    const Wording& wording = WordingFor(purpose);
    setWindowTitle(qLocalString(wording.title));
    QMHelpContext::setSecretIdentity(this, "Sync Sign In");
    m_email->setMinimumWidth(m_email->fontMetrics().averageCharWidth() * AccountDialog::kFieldCharacters);
    m_password->setEchoMode(QLineEdit::Password);

    QString prompt = qLocalString(wording.prompt);
    // Without a keyring the password lasts until Quillmark quits, and the next launch asks for it again.
    if (!Platform::Keychain::persists())
        prompt += "\n\n" + qLocalString("IDS_SYNC_PASSWORD_NOT_KEPT");
    auto* intro = new QLabel(prompt);
    intro->setWordWrap(true);
    auto* forgotten = new QLabel;
    forgotten->setTextFormat(Qt::RichText);
    forgotten->setOpenExternalLinks(true);
    const QString link = qLocalString("Forgot your password?").toHtmlEscaped();
    // Without an address for the page, the label shows the plain words. Otherwise both values go
    // into one arg() call, which fills the places in a single pass: a "%2F" inside the URL stays
    // as it is, where a second arg() would take its "%2" for the place of the link text.
    forgotten->setText(
        m_params.m_strForgotPasswordURL.empty()
            ? link
            : QStringLiteral("<a href=\"%1\">%2</a>")
                  .arg(QString::fromStdWString(m_params.m_strForgotPasswordURL).toHtmlEscaped(), link));

    QDialogButtonBox* buttons =
        AccountDialog::Buttons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The action role neither accepts nor rejects the dialog, which leaves the outcome to
    // signUp().
    QPushButton* signUp = buttons->addButton(qLocalString("Sign &Up..."), QDialogButtonBox::ActionRole);
    signUp->setObjectName("signUp");
    // Push buttons in a dialog are auto-default unless told otherwise, and this one could then
    // take the Enter key.
    signUp->setAutoDefault(false);
    connect(signUp, &QPushButton::clicked, this, &SyncActivationDlg::signUp);

    // The labels and fields were made without a parent; the layout gives them to the dialog, which
    // then deletes them.
    auto* form = new QFormLayout(this);
    form->addRow(intro);
    form->addRow(qLocalString("&E-mail address:"), m_email);
    form->addRow(qLocalString("&Password:"), m_password);
    form->addRow(QString(), forgotten);
    form->addRow(buttons);
    AccountDialog::Fit(*this);
    // An account that signed in before is asked for its password, which typing replaces.
    if (!m_email->text().isEmpty()) {
        m_password->setFocus();
        m_password->selectAll();
    }
}

// After Cancel the address has changed in the parameters but the password hasn't:
// do_sync_activation reads the typed address even then.
bool SyncActivationDlg::doModal()
{
    const bool accepted = exec() == QDialog::Accepted;
    // The address typed stays for the next time, also after Cancel; the password only with OK.
    m_params.m_strUsername = m_email->text().toStdWString();
    if (!accepted)
        return false;
    m_params.m_strPassword = m_password->text().toStdWString();
    m_params.m_bValid = true;
    return true;
}

// A new account signs in as OK would; a sign-up given up ends the sign-in too.
void SyncActivationDlg::signUp()
{
    // Works on a copy, so a sign-up given up leaves the caller's parameters untouched. It starts
    // from the address in the field, which may differ from the one the dialog opened with.
    CQMWParams account = m_params;
    account.m_strUsername = m_email->text().toStdWString();
    if (!SyncSignUpDlg(account, SignUpReason::NewAccount, this).doModal()) {
        reject();
        return;
    }
    // The new account goes into the fields rather than the parameters, because doModal reads the
    // fields once the dialog has closed.
    m_email->setText(QString::fromStdWString(account.m_strUsername));
    m_password->setText(QString::fromStdWString(account.m_strPassword));
    accept();
}

// The base class's accept, which closes the dialog, is reached only with both fields filled, so
// true from doModal means that neither is empty. The address is checked first: with both empty,
// the user hears about the address and the focus goes there.
void SyncActivationDlg::accept()
{
    if (m_email->text().isEmpty()) {
        AccountDialog::Refuse(wLocalString("Username cannot be empty"), this);
        m_email->setFocus();
    } else if (m_password->text().isEmpty()) {
        AccountDialog::Refuse(wLocalString("Password cannot be empty"), this);
        m_password->setFocus();
    } else {
        QDialog::accept();
    }
}
