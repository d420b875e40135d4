/*
 * Asks for a proxy's credentials when the web services need them, and hands them back through the
 * prompt's reference arguments. The public members are the exchange: LoadDialogData shows them,
 * SaveDialogData fills them on OK, and the prompt reads them once DoModal has returned. The prompt
 * sets none beforehand, so its fields open blank.
 */
#include "addin/dialogs/CProxyServerLoginDlg.h"

#include "addin/document/WTProgress.h"
#include "web/SitePrefs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kHelpId = 5030;
// The fields are as wide as that many of the font's characters.
constexpr int kFieldCharacters = 36;

} // namespace

CProxyServerLoginDlg::CProxyServerLoginDlg(const QString& address, int port)
    : CModalDialog("ProxyLoginWindowTitle", kHelpId),
      m_userNameField(new QLineEdit),
      m_passwordField(new QLineEdit),
      m_rememberBox(new QCheckBox(qLocalString("&Remember login")))
{
    // A proxy named "cache" reads "cache:8080" with port 8080, and just "cache" with port 0.
    const QString server = port > 0 ? address + ":" + QString::number(port) : address;
    auto* const intro = new QLabel(qLocalString("Connect to %@ as proxy", server));
    intro->setWordWrap(true);
    content()->addWidget(intro);
    auto* const form = new QFormLayout;
    form->addRow(qLocalString("&User name:"), m_userNameField);
    form->addRow(qLocalString("&Password:"), m_passwordField);
    form->addRow(QString(), m_rememberBox);
    content()->addLayout(form);
    m_userNameField->setMinimumWidth(m_userNameField->fontMetrics().averageCharWidth() * kFieldCharacters);
    m_passwordField->setEchoMode(QLineEdit::Password);
    okButton()->setText(qLocalString("Connect"));
    // Needed because empty fields emit no textChanged; a text that LoadDialogData sets later does,
    // and enables the button if both are filled.
    okButton()->setEnabled(false);
    // Each field's handler looks at both, so the order in which they are filled doesn't matter.
    for (QLineEdit* field : {m_userNameField, m_passwordField}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            okButton()->setEnabled(!m_userNameField->text().isEmpty() && !m_passwordField->text().isEmpty());
        });
    }
}

void CProxyServerLoginDlg::LoadDialogData()
{
    m_userNameField->setText(QString::fromStdWString(m_userName));
    m_passwordField->setText(QString::fromStdWString(m_password));
    m_rememberBox->setChecked(m_rememberLogin);
}

bool CProxyServerLoginDlg::SaveDialogData()
{
    m_userName = m_userNameField->text().toStdWString();
    m_password = m_passwordField->text().toStdWString();
    m_rememberLogin = m_rememberBox->isChecked();
    return true;
}

void CProxyServerLoginDlg::InstallAsProxyPrompt()
{
    SetAuthorizationPrompt([](const QString&, const QString& address, int port, QString& user,
                              QString& password, bool& remember) {
        // What the caller proposes is not shown: the user says who they are, and whether to keep it. Asked
        // while a call's meter shows.
        const WTProgress::Hidden hidden;
        CProxyServerLoginDlg dialog(address, port);
        if (dialog.DoModal() != DialogResult::Ok)
            return false;
        // Reached only after Ok, so on Cancel the caller's user, password and choice stay
        // untouched.
        user = QString::fromStdWString(dialog.m_userName);
        password = QString::fromStdWString(dialog.m_password);
        remember = dialog.m_rememberLogin;
        return true;
    });
}
