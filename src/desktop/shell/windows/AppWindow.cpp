/*
 * Keeps a list of the windows in the order they were made, and from it builds the numbered list in
 * the menu that holds Minimize. A window registers itself and its commands when constructed, but
 * gets its menu bar only when first shown. The list holds QPointers, so a destroyed window leaves
 * a null that readers skip and the next constructor clears away.
 */
#include "desktop/shell/windows/AppWindow.h"

#include "desktop/shell/windows/BackgroundLaunch.h"
#include "desktop/shell/windows/MenuBarTable.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandRouter.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QScreen>

namespace {

constexpr Command kMinimize{"window.minimize", "Mi&nimize", "Ctrl+M", "window-minimize"};
constexpr Command kZoom{"window.zoom", "&Zoom", "", "window-maximize"};
constexpr int kNumberedWindows = 9;

std::vector<QPointer<AppWindow>>& allWindows()
{
    static std::vector<QPointer<AppWindow>> windows;
    return windows;
}

} // namespace

AppWindow::AppWindow(QWidget* parent) : QMainWindow(parent)
{
    std::erase(allWindows(), nullptr);
    allWindows().emplace_back(this);
    setContextMenuPolicy(Qt::NoContextMenu); // Qt's own would offer to hide the toolbars.
    setAttribute(Qt::WA_ShowWithoutActivating, BackgroundLaunch::isUnderWay());

    CommandTarget& commands = CommandTarget::of(this);
    commands.handle(
        kCloseWindow, [this] { close(); }, [this](CommandState& state) { state.title = m_closeTitle; });
    commands.handle(kMinimize, [this] { showMinimized(); });
    // Flips the maximized bit alone and leaves the other state bits as they are.
    commands.handle(kZoom, [this] { setWindowState(windowState() ^ Qt::WindowMaximized); });
}

std::vector<AppWindow*> AppWindow::openWindows()
{
    std::vector<AppWindow*> windows;
    for (AppWindow* window : allWindows()) {
        if (window && window->isVisible())
            windows.push_back(window);
    }
    return windows;
}

void AppWindow::setCloseTitle(std::string_view title)
{
    m_closeTitle = qLocalString(title);
    CommandRouter::shared().invalidate();
}

void AppWindow::setVisible(bool visible)
{
    // Not before, so that the commands that the derived class handles are registered.
    if (visible && !std::exchange(m_hasMenus, true)) {
        // The flag is set only when `visible` is true, so hiding a window that was never shown
        // doesn't use up its one build. This window is not visible yet, so openWindows() below
        // doesn't count it.
        buildMenuBar();
        // A window manager would push the first window into a corner, to keep it clear of the splash.
        if (openWindows().empty() && !testAttribute(Qt::WA_Moved))
            move(screen()->availableGeometry().center() - rect().center());
    }
    QMainWindow::setVisible(visible);
    if (visible && BackgroundLaunch::isUnderWay())
        lower();
}

bool AppWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close && CommandRouter::shared().isHeldBack()) {
        event->ignore();
        return true;
    }
    return QMainWindow::event(event);
}

void AppWindow::buildMenuBar()
{
    CommandActions& actions = CommandActions::of(this);
    actions.fill(*menuBar(), MenuBarTable());
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        // The menu is known by the Minimize command in it, not by its title. Its list is made anew
        // each time it opens, so titles and check mark are current.
        if (menu->actions().contains(actions.action(kMinimize.id))) {
            menu->addSeparator();
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { listWindows(*menu); });
        }
    }
}

void AppWindow::listWindows(QMenu& menu)
{
    // The group owns its actions, and a deleted action leaves its menu, so the old entries don't
    // pile up.
    delete m_windowList;
    auto* list = new QActionGroup(this);
    m_windowList = list;
    int number = 0;
    for (AppWindow* window : openWindows()) {
        // The first nine are numbered, the number their access key.
        const QString title = window->windowTitle().remove("[*]").replace('&', "&&");
        // A second window titled "R&D" becomes "&2 R&&D", where the doubled ampersand shows as
        // one; a tenth window gets its title alone.
        QAction* action = list->addAction(
            ++number <= kNumberedWindows ? QString("&%1 %2").arg(QString::number(number), title) : title);
        action->setCheckable(true);
        action->setChecked(window == this);
        // With `window` as the context, the connection ends when that window is destroyed, so the
        // lambda never sees a dead pointer.
        connect(action, &QAction::triggered, window, [window] { BringToFront(window); });
    }
    menu.addActions(list->actions());
}

void BringToFront(QWidget* window)
{
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // Raising the window here would undo the lower() in setVisible.
    if (BackgroundLaunch::isUnderWay())
        return;
    window->raise();
    window->activateWindow();
}
