/*
 * Carries an account's address and password between the online library's sign-in question and the
 * form. The installed prompt converts them from UTF-8 into the public members and runs the dialog.
 * LoadDialogData copies the members into the controls before the window shows, and SaveDialogData
 * copies them back on OK.
 */
#include "addin/dialogs/CLoginDlg.h"

#include "addin/document/WTProgress.h"
#include "addin/online/CSoapServer.h"
#include "foundation/text/Utf8.h"
#include "web/online/OnlineLibrary.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kHelpId = 5030;
// The fields are as wide as that many of the font's characters.
constexpr int kFieldCharacters = 42;

} // namespace

CLoginDlg::CLoginDlg()
    : CModalDialog("LoginWindowTitle", kHelpId),
      m_userNameField(new QLineEdit),
      m_passwordField(new QLineEdit),
      m_rememberBox(new QCheckBox(qLocalString("&Remember password")))
{
    auto* intro = new QLabel(qLocalString("Sign in to your Quillmark online account."));
    intro->setWordWrap(true);
    content()->addWidget(intro);
    auto* form = new QFormLayout;
    form->addRow(qLocalString("&E-mail address:"), m_userNameField);
    form->addRow(qLocalString("&Password:"), m_passwordField);
    form->addRow(QString(), m_rememberBox);
    content()->addLayout(form);
    m_userNameField->setMinimumWidth(m_userNameField->fontMetrics().averageCharWidth() * kFieldCharacters);
    m_passwordField->setEchoMode(QLineEdit::Password);
    okButton()->setText(qLocalString("Sign In"));
    // A button of the action role neither accepts nor rejects, so the dialog stays open for
    // signing in afterwards.
    buttons()->addButton(makeButton("&Create Account...", [] { CSoapServer().DisplayHomePage(); }),
                         QDialogButtonBox::ActionRole);
    connect(m_userNameField, &QLineEdit::textChanged, this, &CLoginDlg::updateLoginButton);
    connect(m_passwordField, &QLineEdit::textChanged, this, &CLoginDlg::updateLoginButton);
}

void CLoginDlg::LoadDialogData()
{
    m_userNameField->setText(QString::fromStdWString(m_userName));
    m_passwordField->setText(QString::fromStdWString(m_password));
    m_rememberBox->setChecked(m_rememberPassword);
    if (m_refused) {
        auto* refusal = new QLabel(qLocalString("The online library did not accept this e-mail address and "
                                                "password. Check them and try again."));
        refusal->setWordWrap(true);
        // Index 1 lies between the introduction, which the constructor added first, and the form.
        content()->insertWidget(1, refusal);
    }
    // Setting an empty text on an empty field emits no textChanged, so the button is brought in
    // line here.
    updateLoginButton();
    // A password that the service refused is selected, to be typed over.
    QLineEdit* first =
        !m_userName.empty() && (m_password.empty() || m_refused) ? m_passwordField : m_userNameField;
    // The timer fires once the event loop runs, which exec starts after this method. With `first`
    // as its context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, first, [first] {
        first->setFocus();
        first->selectAll();
    });
}

bool CLoginDlg::SaveDialogData()
{
    m_userName = m_userNameField->text().toStdWString();
    m_password = m_passwordField->text().toStdWString();
    m_rememberPassword = m_rememberBox->isChecked();
    return true;
}

void CLoginDlg::updateLoginButton()
{
    okButton()->setEnabled(!m_userNameField->text().isEmpty() && !m_passwordField->text().isEmpty());
}

void CLoginDlg::InstallAsSignInPrompt()
{
    SetSignInPrompt([](std::string& user, std::string& password, bool& remember, bool refused) {
        // Asked while a call's meter shows.
        const WTProgress::Hidden hidden;
        // Made after `hidden`, and so destroyed before it.
        CLoginDlg dialog;
        dialog.m_refused = refused;
        dialog.m_userName = Common::UTF8ToWide(user);
        dialog.m_password = Common::UTF8ToWide(password);
        dialog.m_rememberPassword = remember;
        if (dialog.DoModal() != DialogResult::Ok)
            return false;
        // The caller's values are written only after Ok; a cancelled dialog leaves them as they
        // were and answers false.
        user = Common::ToUTF8(dialog.m_userName);
        password = Common::ToUTF8(dialog.m_password);
        remember = dialog.m_rememberPassword;
        return true;
    });
}
