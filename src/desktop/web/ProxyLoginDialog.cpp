#include "desktop/web/ProxyLoginDialog.h"

#include "foundation/strings/LocalString.h"

#include <QApplication>
#include <QLineEdit>

using Quillmark::IRemoteDatabase;

ProxyLoginDialog::ProxyLoginDialog(QWidget* parent, const QString& address, const QString& realm,
                                   const QString& user)
    : LoginDialog(parent, qLocalString("Proxy Server"), qLocalString("IDS_PROXY_EXPLANATION"))
{
    addFact("Proxy:", address);
    addFact("Realm:", realm);
    addField(IRemoteDatabase::UserName, true);
    addField(IRemoteDatabase::Password, true);
    if (auto* field = findChildren<QLineEdit*>().value(0))
        field->setText(user);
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
