#pragma once

#include "widgets/commands/Command.h"

#include <QObject>

#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class WrappingRow;
class QWidget;

// A row in the table of a menu or toolbar: a command's id, "-" for a separator, or a submenu's title
// (a string key) with its rows.
struct MenuItem {
    MenuItem(const char* id) : idOrTitle(id) {}
    MenuItem(const Command& command) : idOrTitle(command.id) {}
    MenuItem(const char* title, std::vector<MenuItem> rows) : idOrTitle(title), rows(std::move(rows)) {}

    std::string_view idOrTitle;
    std::vector<MenuItem> rows;
};
using MenuTable = std::vector<MenuItem>;

// One window's actions for the registered commands, kept in step with the router. Unregistered ids,
// empty submenus and the separators that they leave over are left out.
class CommandActions : public QObject {
    Q_OBJECT

public:
    // Made on first use; it lives as long as the widget's window.
    static CommandActions& of(QWidget* widget);

    // Null for an unregistered id. Its shortcut works in the window from then on.
    QAction* action(std::string_view id);

    void fill(QMenuBar& bar, const MenuTable& menus);
    void fill(QMenu& menu, const MenuTable& rows);
    void fill(QToolBar& bar, const MenuTable& rows);
    // As a toolbar's buttons, which go on in a second line where the row has less room, where a toolbar
    // would hide those that don't fit behind its overflow button. The row's widget holds the actions.
    void fill(WrappingRow& row, const MenuTable& rows);

private:
    explicit CommandActions(QWidget* window);
    void updateActions();

    QWidget* m_window;
    std::map<const Command*, QAction*> m_actions;
};

// Shows a context menu whose commands are offered to `origin` first, and returns when it has closed.
void ShowContextMenu(QWidget* origin, const MenuTable& rows, const QPoint& globalPosition);

void AddMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries);
