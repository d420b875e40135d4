#pragma once

#include "desktop/preferences/PreferencePage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The links gateway and the OpenURL arguments that links to a reference's full text are made of, the log of
// the online connections, and whether attached files are kept in the library's folder.
class OpenURLPage : public PreferencePage {
    Q_OBJECT

public:
    OpenURLPage();

    void load() override;
    void setDefaults() override;
    // Refuses a blank gateway or blank arguments.
    bool save() override;

    QLineEdit& baseField() const { return *m_base; }
    QLineEdit& argumentsField() const { return *m_arguments; }
    QCheckBox& logBox() const { return *m_log; }
    QLineEdit& logField() const { return *m_logFile; }
    QPushButton& chooseLogButton() const { return *m_chooseLog; }
    QCheckBox& relativeLinksBox() const { return *m_relative; }

private:
    void show(const QString& base, const QString& arguments, bool log, const QString& logFile, bool relative);
    void logSwitched();
    void chooseLogFile();

    QLineEdit* m_base;
    QLineEdit* m_arguments;
    QCheckBox* m_log;
    QLineEdit* m_logFile;
    QPushButton* m_chooseLog;
    QCheckBox* m_relative;
};
