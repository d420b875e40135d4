#pragma once

#include "services/IRemoteDatabase.h"

#include <QDialog>

#include <map>

class QFormLayout;
class QLineEdit;

// What the two dialogs below share.
class LoginDialog : public QDialog {
public:
    using Credential = Quillmark::IRemoteDatabase::Credential;

    std::string text(Credential kind) const;

protected:
    LoginDialog(QWidget* parent, const QString& title, const QString& explanation);

    void addFact(std::string_view labelKey, const QString& text);
    void addField(Credential kind, bool enabled);

private:
    QFormLayout* m_form;
    std::map<Credential, QLineEdit*> m_fields;
};

// A dialog that asks for those of the user name, the password and the group that a connection file lacks.
class QMRemotePasswordController : public LoginDialog {
public:
    QMRemotePasswordController(QWidget* parent, const QString& connectionName, int neededCredentials);
};

// A dialog that asks for the user name and the password that a web server has demanded.
class BasicAuthorizationController : public LoginDialog {
public:
    BasicAuthorizationController(QWidget* parent, const QString& address, const QString& realm);
};
