/*
 * Declares the tabbed preferences dialog, whose make functions build the pages and whose overrides
 * load, save and choose the help page.
 */
#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/preferences/CKeyboardPrefsPage.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class ScanOptions;
namespace Common {
class CPrefBool;
}

// The add-in's options and shortcuts. It shows the preferences as they are, and OK stores them.
class CPreferencesDlg : public CModalDialog {
public:
    explicit CPreferencesDlg(std::vector<KeyboardPrefItem> shortcuts);

private:
    QWidget* makeGeneralPage();
    QWidget* makeFigurePage();
    QWidget* makeApplicationPage();
    void LoadDialogData() override;
    bool SaveDialogData() override;
    int GetHelpID() const override;

    QTabWidget* m_tabs;
    // Pairs each check box with the preference that it is stored in.
    std::vector<std::pair<QCheckBox*, Common::CPrefBool*>> m_switches;
    QGroupBox* m_liveFormatting;
    ScanOptions* m_scanOptions;
    CKeyboardPrefsPage* m_keyboardPage;
    QButtonGroup* m_figurePositions;
    QButtonGroup* m_servers;
    QGroupBox* m_account;
    QLineEdit* m_serverAddress;
    QLineEdit* m_email;
    QLineEdit* m_password;
    // The server in use when the dialog was made; choosing another one in the dialog doesn't
    // change it.
    bool m_online;
};
