#pragma once

#include "desktop/shell/messages/ApplicationMessages.h"

#include <QDialog>

#include <map>

class ActionRerouter;
class PreferencePage;
class QListWidget;
class QPushButton;
class QStackedWidget;

// A dialog, the preferences window: a list of panels and the one shown. Save stores the edited panels and
// tells every window, at once, which of them were saved.
class PreferencesController : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesController(QWidget* parent = nullptr);
    ~PreferencesController() override;

    // Clears every mark, loads every panel from the stored values and shows `panel`; one that this window
    // doesn't have shows Libraries. A window that is open keeps the panels that hold edits.
    void showPreferences(int panel);

    void doSetDefault();
    void doRevertPanel();
    void doSavePreferences();

    PreferencePanel currentPanel() const;
    bool isEdited(PreferencePanel panel) const;
    // Null for one that this window doesn't have.
    PreferencePage* page(PreferencePanel panel) const;

private:
    struct Entry {
        PreferencePanel panel;
        PreferencePage* page;
        QString helpTopic;
        bool edited = false;
    };

    Entry* entryOf(PreferencePanel panel);
    Entry& current();
    void show(int row);
    void markEdited(PreferencePanel panel);
    void setEditedFlag();

    std::vector<Entry> m_entries; // By panel number.
    QListWidget* m_list;
    QStackedWidget* m_stack;
    QPushButton* m_revert;
    QPushButton* m_save;
    ActionRerouter* m_rerouter;
    bool m_saving = false;
};
