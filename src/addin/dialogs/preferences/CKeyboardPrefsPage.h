#pragma once

#include "addin/prefs/CProfileHotKey.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

struct KeyboardPrefItem {
    const Quillmark::CProfileHotKey* preference;
    std::wstring label, description;
    Quillmark::HotKey key;
};

// The shortcuts of the add-in's commands.
class CKeyboardPrefsPage : public QWidget {
public:
    explicit CKeyboardPrefsPage(std::vector<KeyboardPrefItem> items);

    const std::vector<KeyboardPrefItem>& items() const { return m_items; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool filterKeyDown(const QKeyEvent& event);
    std::wstring ownerOf(const Quillmark::HotKey& key) const;
    void assign(Quillmark::HotKey key);
    void resetAll();
    void updateControls();

    std::vector<KeyboardPrefItem> m_items;
    Quillmark::HotKey m_newKey;
    QListWidget* m_commands;
    QLabel* m_description;
    QLabel* m_currentShortcut;
    QLineEdit* m_newShortcut;
    QLabel* m_assignedTo;
};

// The word processor's code of a shortcut. 0 for none, and for a plain key other than a function key.
int BuildKeyCode(const Quillmark::HotKey& key);
