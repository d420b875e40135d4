#pragma once

#include "widgets/commands/Command.h"

#include <QMainWindow>

// Every AppWindow handles this; handle it again to change what it does.
inline constexpr Command kCloseWindow{"file.close", "&Close", "Ctrl+W", "document-close"};

// Base of every window that is no dialog: it carries the menu bar and is listed in the Window menu.
class AppWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit AppWindow(QWidget* parent = nullptr);

    // Those that are showing, the oldest first.
    static std::vector<AppWindow*> openWindows();

    // What the File menu calls closing this window, such as "Close Library"; a string key.
    void setCloseTitle(std::string_view title);

    void setVisible(bool visible) override;

protected:
    // Also refuses to close during a long operation, before closeEvent is asked.
    bool event(QEvent* event) override;

private:
    void buildMenuBar();
    void listWindows(QMenu& menu);

    QString m_closeTitle;
    QObject* m_windowList = nullptr; // Owns the actions of the Window menu's list.
    bool m_hasMenus = false;
};

// Shows the window, also when it is minimised, and gives it the keyboard.
void BringToFront(QWidget* window);
