#include "addin/dialogs/CProxyServerLoginDlg.h"

#include "web/SitePrefs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kHelpId = 5030;
constexpr int kFieldWidth = 260;

} // namespace

CProxyServerLoginDlg::CProxyServerLoginDlg(const QString& address, int port)
    : CModalDialog("ProxyLoginWindowTitle", kHelpId),
      m_userNameField(new QLineEdit),
      m_passwordField(new QLineEdit)
{
    const QString server = port > 0 ? address + ":" + QString::number(port) : address;
    auto* const intro = new QLabel(qLocalString("Connect to %@ as proxy", server));
    intro->setWordWrap(true);
    content()->addWidget(intro);
    auto* const form = new QFormLayout;
    form->addRow(qLocalString("&User name:"), m_userNameField);
    form->addRow(qLocalString("&Password:"), m_passwordField);
    content()->addLayout(form);
    m_userNameField->setMinimumWidth(kFieldWidth);
    m_passwordField->setEchoMode(QLineEdit::Password);
    okButton()->setText(qLocalString("Connect"));
    okButton()->setEnabled(false);
    for (QLineEdit* field : {m_userNameField, m_passwordField}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            okButton()->setEnabled(!m_userNameField->text().isEmpty() && !m_passwordField->text().isEmpty());
        });
    }
}

bool CProxyServerLoginDlg::SaveDialogData()
{
    m_userName = m_userNameField->text().toStdWString();
    m_password = m_passwordField->text().toStdWString();
    return true;
}

void CProxyServerLoginDlg::InstallAsProxyPrompt()
{
    SetAuthorizationPrompt([](const QString&, const QString& address, QString& user, QString& password) {
        // What the caller proposes is not shown: the user says who they are.
        CProxyServerLoginDlg dialog(address, 0);
        if (dialog.DoModal() != DialogResult::Ok)
            return false;
        user = QString::fromStdWString(dialog.m_userName);
        password = QString::fromStdWString(dialog.m_password);
        return true;
    });
}
