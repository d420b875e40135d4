#pragma once

#include "writer/objects/WordProcessor.h"

#include <QObject>

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;

namespace Writer {

// Shows the menus and toolbars of the installed templates in a window, and keeps them as the add-in sets
// them.
class CommandBarView : public QObject {
public:
    CommandBarView(QMainWindow& window, WordProcessor& processor);

private:
    void rebuild();
    void update();
    void addItems(QMenu& menu, const std::vector<std::shared_ptr<CommandBarItem>>& items);
    void addButton(QWidget& into, const std::shared_ptr<CommandBarItem>& item, bool inMenu);
    QMenu* addPopup(const std::shared_ptr<CommandBarItem>& item);
    // Empty when no key runs its macro.
    QString shortcutOf(const CommandBarItem& item) const;

    QMainWindow& m_window;
    WordProcessor& m_processor;
    std::vector<QMenu*> m_menus;
    std::vector<QToolBar*> m_toolBars;
    struct Shown {
        QAction* action;
        std::shared_ptr<CommandBarItem> item;
        bool inMenu;
    };
    std::vector<Shown> m_actions;
    std::vector<std::pair<QComboBox*, std::shared_ptr<CommandBarItem>>> m_comboBoxes;
};

} // namespace Writer
