/*
 * Builds menus, toolbars and rows of buttons from tables of command ids, and keeps their actions
 * showing what the router says of each command. A window's CommandActions makes one action per
 * command and shares it among the bars and menus that it fills; a context menu makes its own, with
 * their states set before it opens. A click goes to the router's run, and changes come back
 * through its statesChanged, which updates the actions first and then the submenus that hold them.
 */
#include "widgets/commands/CommandActions.h"

#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/forms/WrappingRow.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

using ActionForId = std::function<QAction*(std::string_view id)>;

// A letter in a menu goes to its items that are on: the one that alone has it runs, and among several the
// letter goes from one to the next, for Return to run. Qt counts those that are off too, which it can't
// light: a key shared with one of them lit nothing, or only at every other press, and ran nothing at once.
class KeysOfItemsThatAreOn : public QObject {
public:
    static void install(QMenu& menu)
    {
        // One filter serves all menus, as it keeps no state. Installed again on the same menu, it
        // still runs once for each event.
        static KeysOfItemsThatAreOn filter;
        menu.installEventFilter(&filter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Return, Escape and the arrows go on to Qt, as their text is no letter or digit. Shift
        // and Alt may be held, but a key with Ctrl is left alone.
        if (key->text().size() != 1 || !key->text()[0].isLetterOrNumber() ||
            (key->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier)))
            return false;
        auto& menu = static_cast<QMenu&>(*watched);
        // Qt's key codes for letters are those of the capitals: "e" becomes E, which matches the
        // Alt+E that mnemonic() reads from "&Edit". A text without a marked letter gives an empty
        // sequence, whose key 0 matches nothing.
        const auto pressed = Qt::Key(key->text()[0].toUpper().unicode());
        std::vector<QAction*> items;
        for (QAction* action : menu.actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator() &&
                QKeySequence::mnemonic(action->text())[0].key() == pressed)
                items.push_back(action);
        }
        if (items.empty())
            return false;
        // Of two items with the same letter, the first press lights the first, the next press the
        // second, and a third the first again. An active item that isn't among them also leads to
        // the first.
        const auto current = std::ranges::find(items, menu.activeAction());
        menu.setActiveAction(current == items.end() || current + 1 == items.end() ? items.front()
                                                                                  : *(current + 1));
        if (items.size() == 1) {
            // This event passes through the same filter, which lets it go on to the menu because
            // it carries no text; the menu then runs the item made active above.
            QKeyEvent run(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &run);
        }
        return true;
    }
};

// An action that offers its command to `origin`, owned by `owner`.
QAction* createAction(const Command& command, QWidget* origin, QWidget* owner)
{
    QAction* action = nullptr;
    if (command.kind == Command::Kind::Submenu) {
        auto* menu = new QMenu(owner);
        KeysOfItemsThatAreOn::install(*menu);
        // The id is a view of characters that live as long as the program, so it can be kept. With
        // `origin` as the context, the connection ends when that is destroyed.
        QObject::connect(menu, &QMenu::aboutToShow, origin, [=, id = command.id] {
            // clear() doesn't delete submenus, whose actions belong to them and not to this menu;
            // without this line each opening would leave another set behind.
            qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
            menu->clear();
            AddMenuEntries(*menu, CommandRouter::shared().entries(id, origin));
        });
        action = menu->menuAction();
    } else {
        action = new QAction(owner);
        action->setCheckable(command.kind == Command::Kind::Toggle);
        action->setShortcuts(QKeySequence::listFromString(ToQString(command.shortcut)));
        // A checkable action has already flipped its tick when this runs. After a successful run
        // the router's own invalidate() brings the tick in line with the handler's answer; a
        // refused run needs the call below.
        QObject::connect(action, &QAction::triggered, origin, [origin, id = command.id] {
            if (!CommandRouter::shared().run(id, origin))
                CommandRouter::shared().invalidate(); // Takes back the tick that Qt has set.
        });
    }
    action->setObjectName(ToQString(command.id));
    if (!command.icon.empty())
        action->setIcon(LoadIcon(command.icon));
    return action;
}

void showState(QAction& action, const Command& command, QWidget* origin)
{
    const CommandState state = CommandRouter::shared().state(command.id, origin);
    action.setText(state.title.isEmpty() ? qLocalString(command.title) : state.title);
    action.setVisible(state.visible);
    action.setEnabled(state.enabled);
    // This can emit toggled but not triggered, so showing a tick doesn't run the command.
    action.setChecked(state.checked);
    if (state.shortcut)
        action.setShortcuts(QKeySequence::listFromString(*state.shortcut));
    action.setToolTip(state.toolTip.value_or(QString())); // None gives Qt's, made from the text.
    // The declared icon comes back once the command no longer gives one of its own. An icon that the
    // command keeps is set again only when it is another.
    constexpr const char* kOwnIcon = "qm-own-icon";
    if (state.icon) {
        if (state.icon->cacheKey() != action.icon().cacheKey())
            action.setIcon(*state.icon);
    } else if (action.property(kOwnIcon).toBool())
        action.setIcon(command.icon.empty() ? QIcon() : LoadIcon(command.icon));
    // Tells the next call whether there is an icon to take back. On a new action the property is
    // unset and reads as false.
    action.setProperty(kOwnIcon, state.icon.has_value());
}

// A submenu of a table is off when all its items are, and hidden when they are.
void showItemsState(QMenu& submenu)
{
    bool anyVisible = false, anyEnabled = false;
    // Hidden items don't count at all: one that is hidden but enabled beside one that is visible
    // but disabled leaves the submenu visible and off.
    for (const QAction* item : submenu.actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        anyVisible = true;
        anyEnabled = anyEnabled || item->isEnabled();
    }
    submenu.menuAction()->setVisible(anyVisible);
    submenu.menuAction()->setEnabled(anyEnabled);
}

// Items' states are shown when the router's change; the connection, made after theirs, runs after them.
void followItems(QMenu& submenu)
{
    // Needed at once for a context menu, whose actions have their states by now and which may open
    // before the router next signals.
    showItemsState(submenu);
    QObject::connect(&CommandRouter::shared(), &CommandRouter::statesChanged, &submenu,
                     [&submenu] { showItemsState(submenu); });
}

void addRows(QWidget& container, const MenuTable& rows, const ActionForId& actionForId)
{
    // A separator is only noted here and added before the next action that really comes. With x
    // unregistered, the rows "-", a, "-", x, "-", b, "-" give a, one separator, b: the first finds
    // the container empty, the middle two merge, and the last has nothing after it.
    bool separatorDue = false;
    for (const MenuItem& row : rows) {
        if (row.idOrTitle == "-") {
            separatorDue = !container.actions().isEmpty();
            continue;
        }
        QAction* action = nullptr;
        if (row.rows.empty()) {
            action = actionForId(row.idOrTitle);
        } else {
            // Held by the unique_ptr until it proves to have items: an empty submenu is destroyed
            // here and leaves no title, a filled one is released to its parent, the container.
            auto submenu = std::make_unique<QMenu>(qLocalString(row.idOrTitle), &container);
            KeysOfItemsThatAreOn::install(*submenu);
            // Inner submenus are finished first, so their connections in followItems are made, and
            // run, before that of the submenu around them, which reads their visible and enabled
            // flags.
            addRows(*submenu, row.rows, actionForId);
            if (!submenu->isEmpty()) {
                if (!qobject_cast<QMenuBar*>(&container)) // The menu bar's own menus always open.
                    followItems(*submenu);
                action = submenu.release()->menuAction();
            }
        }
        if (!action)
            continue;
        if (std::exchange(separatorDue, false)) {
            // A separator before it is added: a toolbar makes a button for any other action.
            auto* separator = new QAction(&container);
            separator->setSeparator(true);
            container.addAction(separator);
        }
        container.addAction(action);
    }
}

void refreshOnOpening(QMenu& menu)
{
    KeysOfItemsThatAreOn::install(menu);
    // The refresh is direct, so unless commands are held back, the items have their present states
    // before the menu shows. Filling a bar again meets menus that are already connected, and these
    // don't get a second connection.
    QObject::connect(&menu, &QMenu::aboutToShow, &CommandRouter::shared(), &CommandRouter::refresh,
                     Qt::UniqueConnection);
}

} // namespace

CommandActions& CommandActions::of(QWidget* widget)
{
    QWidget* window = widget->window();
    // Direct children only: a dialog that belongs to this window may have a CommandActions of its
    // own, which a deeper search could return.
    auto* actions = window->findChild<CommandActions*>(QString(), Qt::FindDirectChildrenOnly);
    return actions ? *actions : *new CommandActions(window);
}

CommandActions::CommandActions(QWidget* window) : QObject(window), m_window(window)
{
    connect(&CommandRouter::shared(), &CommandRouter::statesChanged, this, &CommandActions::updateActions);
}

QAction* CommandActions::action(std::string_view id)
{
    const Command* command = CommandRegistry::find(id);
    if (!command)
        return nullptr;
    // A reference into the map: a command asked for the first time gets a null entry here, which
    // the assignment below fills.
    QAction*& action = m_actions[command];
    if (!action) {
        // With the window as origin, the router begins at whichever widget has the focus at the
        // time of the click.
        action = createAction(*command, m_window, m_window);
        action->setText(qLocalString(command->title));
        // Makes the shortcut work in the window even if no menu or toolbar shows the action.
        m_window->addAction(action);
        // Its state is asked for later: the window may still be under construction.
        CommandRouter::shared().invalidate();
    }
    return action;
}

void CommandActions::fill(QMenuBar& bar, const MenuTable& menus)
{
    addRows(bar, menus, std::bind_front(&CommandActions::action, this));
    // The menus of the bar are enough: one refresh updates all the window's actions, those in
    // deeper submenus too.
    for (QMenu* menu : bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        refreshOnOpening(*menu);
}

void CommandActions::fill(QMenu& menu, const MenuTable& rows)
{
    addRows(menu, rows, std::bind_front(&CommandActions::action, this));
    refreshOnOpening(menu);
}

void CommandActions::fill(QToolBar& bar, const MenuTable& rows)
{
    addRows(bar, rows, std::bind_front(&CommandActions::action, this));
    for (QAction* action : bar.actions()) {
        // The cast gives null for a separator's widget, which is no button. Without InstantPopup a
        // click on the button wouldn't open its menu at once.
        if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action)); button && action->menu())
            button->setPopupMode(QToolButton::InstantPopup);
    }
}

void CommandActions::fill(WrappingRow& row, const MenuTable& rows)
{
    // The row must already belong to a widget. Its actions are collected there first, so that
    // addRows settles the separators as it does for menus.
    QWidget& holder = *row.parentWidget();
    addRows(holder, rows, std::bind_front(&CommandActions::action, this));
    const int side = IconSideBeside(holder.fontMetrics());
    // Goes through all the actions that the holder has, so any it had before this call get a
    // button as well.
    for (QAction* action : holder.actions()) {
        if (action->isSeparator()) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            row.addWidget(line);
            continue;
        }
        auto* button = new QToolButton;
        // From here on the button takes its icon, tooltip, tick and enabled state from the action,
        // and a click triggers it.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(side, side));
        if (action->menu())
            button->setPopupMode(QToolButton::InstantPopup);
        row.addWidget(button);
    }
}

void CommandActions::updateActions()
{
    for (const auto& [command, action] : m_actions)
        showState(*action, *command, m_window);
}

void ShowContextMenu(QWidget* origin, const MenuTable& rows, const QPoint& globalPosition)
{
    // Raises the router's generation at once, so that a handler which keeps a snapshot for each
    // generation takes a new one before the states below are read. The refresh that it asks for
    // comes later, from the event loop.
    CommandRouter::shared().invalidate();
    // On the heap, since a command may destroy `origin` and the menu with it.
    const QPointer menu = new QMenu(origin);
    KeysOfItemsThatAreOn::install(*menu);
    addRows(*menu, rows, [&](std::string_view id) -> QAction* {
        const Command* command = CommandRegistry::find(id);
        if (!command)
            return nullptr;
        // Owned by the menu, so it goes when the menu does, while the command is offered to
        // `origin`. Its state must be shown before it is returned, since followItems reads it as
        // soon as a submenu is complete.
        QAction* action = createAction(*command, origin, menu);
        showState(*action, *command, origin);
        return action;
    });
    if (!menu->isEmpty())
        menu->exec(globalPosition);
    // Null if the menu went with `origin`, and then this does nothing.
    delete menu.data();
}

void AddMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        // A file called "A&B" is passed as "A&&B", which the menu shows as "A&B"; a single "&"
        // would vanish and make B the access key.
        const QString title = entry.titleHasKey ? entry.title : QString(entry.title).replace('&', "&&");
        QAction* action = entry.children.empty() ? menu.addAction(title) : menu.addMenu(title)->menuAction();
        if (!entry.children.empty()) {
            KeysOfItemsThatAreOn::install(*action->menu());
            AddMenuEntries(*action->menu(), entry.children);
        }
        action->setSeparator(title.isEmpty());
        action->setEnabled(entry.enabled);
        // An entry without a tick isn't checkable, so a click can't give it one.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        if (!entry.icon.isEmpty())
            action->setIcon(LoadIcon(entry.icon.toStdString()));
        if (!entry.run)
            continue;
        // Takes a copy of the function, since the entries may be a temporary, as in createAction,
        // that is gone before the user clicks.
        QObject::connect(action, &QAction::triggered, [run = entry.run] {
            // Entries don't pass through the router's run(), which refuses commands that are held
            // back, so that is checked here.
            if (!CommandRouter::shared().isHeldBack())
                RunReportingFailures(run);
            CommandRouter::shared().invalidate();
        });
    }
}
