#include "desktop/web/ProxyLoginDialog.h"

#include "foundation/strings/LocalString.h"
#include "platform/settings/Keychain.h"

#include <QApplication>
#include <QLineEdit>

using Quillmark::IRemoteDatabase;

ProxyLoginDialog::ProxyLoginDialog(QWidget* parent, const QString& address, const QString& realm,
                                   const QString& user)
    // Without a keyring the credentials last until Quillmark quits, and the next launch asks for them again.
    : LoginDialog(parent, qLocalString("Proxy Server"),
                  qLocalString(Platform::Keychain::persists() ? "IDS_PROXY_EXPLANATION"
                                                              : "IDS_PROXY_EXPLANATION_NOT_KEPT"))
{
    addFact("Proxy:", address);
    addFact("Realm:", realm);
    addField(IRemoteDatabase::UserName, true);
    addField(IRemoteDatabase::Password, true);
    // A user asked again, after the proxy refused the password, is asked for the password, as the field that
    // has the keyboard.
    const QList<QLineEdit*> fields = findChildren<QLineEdit*>();
    if (fields.size() == 2 && !user.isEmpty()) {
        fields[0]->setText(user);
        fields[1]->setFocus();
    }
}

bool ProxyLoginDialog::Ask(const QString& realm, const QString& address, int, QString& user,
                           QString& password, bool& remember)
{
    ProxyLoginDialog dialog(QApplication::activeWindow(), address, realm, user);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = QString::fromStdString(dialog.text(IRemoteDatabase::UserName));
    password = QString::fromStdString(dialog.text(IRemoteDatabase::Password));
    remember = true;
    return true;
}
