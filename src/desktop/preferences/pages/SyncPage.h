#pragma once

#include "desktop/preferences/PreferencePage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The online account that libraries sync with, whether the bound library syncs by itself, and which one it
// is. Saving signs in with a changed account first, and stores it only when that works.
class SyncPage : public PreferencePage {
    Q_OBJECT

public:
    SyncPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QLineEdit& emailField() const { return *m_email; }
    QLineEdit& passwordField() const { return *m_password; }
    QCheckBox& automaticBox() const { return *m_automatic; }

private:
    // The fields then count as showing the stored account.
    void showStoredAccount();
    void showLibrary(const QString& path);
    void signIn();

    // The account as it was stored when the fields last showed it.
    QString m_loadedEmail;
    QString m_loadedPassword;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLabel* m_library;
    QCheckBox* m_automatic;
};
