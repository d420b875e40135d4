#pragma once

#include "desktop/preferences/PreferencePage.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// What opens at launch, and whether the reference window names its library.
class LibrariesPage : public PreferencePage {
    Q_OBJECT

public:
    // The launch actions, as the start-up reads them.
    enum Action { MostRecent, Listed, Ask };

    LibrariesPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QComboBox& actionPopup() const { return *m_action; }
    QStringList libraries() const;
    // True when any was added.
    bool addOpenLibraries();

private:
    void show(int action, const QStringList& libraries, bool showName, int search);
    void updateButtons();

    QComboBox* m_action;
    QListWidget* m_libraries;
    QPushButton* m_addOpen;
    QPushButton* m_remove;
    QCheckBox* m_showName;
    QComboBox* m_search; // Which libraries the desktop's search finds references in.
};
