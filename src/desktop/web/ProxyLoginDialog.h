#pragma once

#include "desktop/online/dialogs/LoginDialog.h"

// Asks for the user name and the password that the HTTP proxy has demanded.
class ProxyLoginDialog : public LoginDialog {
public:
    ProxyLoginDialog(QWidget* parent, const QString& address, const QString& realm, const QString& user);

    // The prompt of the web services: true, with the entries, when the user confirms.
    // The credentials that it was given are kept.
    static bool Ask(const QString& realm, const QString& address, int port, QString& user, QString& password,
                    bool& remember);
};
