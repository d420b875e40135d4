/*
 * Looks for faults in how a window and its menus work from the keyboard, and returns each as a
 * line of text. SharedMnemonics(), ControlsWithoutKeys() and MenuItemsWithoutTheirOwnKey() read
 * the widgets as they stand, and keyOf() decides for them what a key is. KeyboardFaults() and
 * TabOrderJumps() press Tab and follow the real focus, so the window must be able to become
 * active, and ContextMenuFaults() opens the menus. KeyboardFaults() adds the result of
 * SharedMnemonics(), and ButtonsThatTabMisses() filters that of KeyboardFaults().
 */
#include "support/Mnemonics.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

// The letter after the first "&" that doesn't stand for itself; none without one.
QChar keyOf(const QString& text)
{
    // Skips "&&" as a pair: in "R&&D &Notes" the search passes index 1, goes on from 3, finds the
    // "&" at 5 and returns 'n'. An "&" at the very end has no letter after it and gives none.
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2)) {
        if (text[at + 1] != '&')
            return text[at + 1].toLower();
    }
    return {};
}

// Each shown item of `menu` and of its submenus, under the names of the menus that lead to it.
void walk(const QWidget& menu, const QString& path,
          const std::function<void(const QAction&, const QString&)>& visit)
{
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // A submenu's own item is visited under the path of the menu that holds it, before the
        // items inside. Those of "&Recent" in "File" then have the path "File > Recent".
        visit(*action, path);
        if (action->menu())
            walk(*action->menu(), (path.isEmpty() ? "" : path + " > ") + QString(action->text()).remove('&'),
                 visit);
    }
}

} // namespace

std::vector<std::string> SharedMnemonics(const QWidget& window)
{
    std::map<QChar, QStringList> textsByKey;
    const auto note = [&](const QString& text) {
        // keyOf() gives lower case, so "&Save" and "&sort" meet under 's'.
        if (const QChar key = keyOf(text); !key.isNull())
            textsByKey[key] << text;
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Asks whether it would show if the window did, so the window needn't be on the screen,
        // and what is on a hidden page doesn't count.
        if (!widget->isVisibleTo(&window))
            continue;
        // A label's letter works through its buddy; without one, the label has no key to share.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            note(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            note(label->text());
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget); box)
            note(box->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                note(tabs->tabText(tab));
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            for (const QAction* menu : bar->actions())
                note(menu->text());
        }
    }
    std::vector<std::string> shared;
    for (const auto& [key, texts] : textsByKey) {
        if (texts.size() > 1)
            shared.push_back((QString(key) + ": " + texts.join(", ")).toStdString());
    }
    return shared;
}

// Gathers what a key reaches, through a label's buddy or a group's title, then goes through the
// shown widgets. Buttons and checkable groups need a letter in their own text; a field needs one
// that reaches it, or a neighbour in the Tab order that leads to it.
std::vector<std::string> ControlsWithoutKeys(const QWidget& window)
{
    const auto takesFocus = [&](const QWidget& widget) {
        return widget.isVisibleTo(&window) && widget.isEnabledTo(&window) &&
               (widget.focusPolicy() & Qt::TabFocus);
    };
    const auto isField = [](const QWidget& widget) {
        // The line edit inside a combo box or a spin box is a part of it: the outer widget is the
        // field, and would otherwise be reported twice.
        const QWidget* parent = widget.parentWidget();
        if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            return false;
        const auto* line = qobject_cast<const QLineEdit*>(&widget);
        return (line && !line->isReadOnly()) || qobject_cast<const QComboBox*>(&widget) ||
               qobject_cast<const QAbstractSpinBox*>(&widget);
    };
    std::set<const QWidget*> reached;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() && label->isVisibleTo(&window) && !keyOf(label->text()).isNull())
            reached.insert(label->buddy());
    }
    // A group's key gives the keyboard to its first control.
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        // The key of a checkable group works the group's own check box; the last loop asks for
        // that key.
        if (box->isCheckable() || keyOf(box->title()).isNull())
            continue;
        // Follows the focus chain as long as it stays inside the box; a group in which nothing
        // takes the focus adds nothing.
        for (QWidget* next = box->nextInFocusChain(); next != box && box->isAncestorOf(next);
             next = next->nextInFocusChain()) {
            if (takesFocus(*next)) {
                reached.insert(next);
                break;
            }
        }
    }
    std::map<QString, int> buttonTexts;
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&window))
            ++buttonTexts[button->text()];
    }
    // Tab leads to it from a check box with a key, as to the field that the box switches on, or from a field
    // with one beside it.
    const auto leadsTo = [&](const QWidget& widget) {
        // Goes back round the ring to the nearest widget that takes Tab; arriving at `widget`
        // again means that there is no other.
        const QWidget* before = widget.previousInFocusChain();
        while (before != &widget && !takesFocus(*before))
            before = before->previousInFocusChain();
        // geometry() is relative to the parent, so the rows compared below need the same one.
        if (before == &widget || before->parentWidget() != widget.parentWidget())
            return false;
        if (const auto* box = qobject_cast<const QCheckBox*>(before))
            return !keyOf(box->text()).isNull();
        // Beside means that their heights overlap: 10 to 30 and 20 to 40 do, as 10 < 40 and 20 <
        // 30; 10 to 30 and 40 to 60 don't, as 40 < 30 fails. A field that is merely led to isn't
        // put in `reached`, so it can't lead to a third one.
        return reached.contains(before) && before->geometry().top() < widget.geometry().bottom() &&
               widget.geometry().top() < before->geometry().bottom();
    };
    std::vector<std::string> keyless;
    const auto note = [&](const QWidget& widget, const QString& text) {
        keyless.push_back(
            QString("%1 %2").arg(widget.metaObject()->className(), text).trimmed().toStdString());
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        // Tool buttons and buttons without text pass through all the branches unreported, as they
        // are neither groups nor fields.
        if (button && !qobject_cast<const QToolButton*>(widget) && !button->text().isEmpty()) {
            // Of buttons that read alike, as a Choose... in each of three rows, none can have a key of its
            // own.
            const bool readsAlike =
                qobject_cast<const QPushButton*>(widget) && buttonTexts[button->text()] > 1;
            if (keyOf(button->text()).isNull() && !readsAlike)
                note(*widget, button->text());
        } else if (box && box->isCheckable()) {
            if (keyOf(box->title()).isNull())
                note(*widget, box->title());
        } else if (isField(*widget) && (widget->focusPolicy() & Qt::TabFocus) && !reached.contains(widget) &&
                   !leadsTo(*widget)) {
            note(*widget, widget->objectName());
        }
    }
    return keyless;
}

std::vector<std::string> MenuItemsWithoutTheirOwnKey(const QWidget& menus)
{
    // Text that looks like an identifier instead of a label, such as "IDS_OPEN" or "file.open";
    // "Open..." doesn't match.
    const QRegularExpression rawKey("^(IDS?_|[a-z]+\\.[a-z])");
    std::vector<std::string> faults;
    // Letters clash within one menu, so they are kept by its path: "&Open" and "&Other" in File
    // are a fault, but not one in File and the other in Edit. The first item keeps the letter, and
    // later ones are reported against it.
    std::map<QString, std::map<QChar, QString>> keysByMenu;
    walk(menus, "", [&](const QAction& action, const QString& path) {
        const QString text = action.text();
        const QString where = path.isEmpty() ? text : path + " > " + text;
        if (text.isEmpty() || rawKey.match(text).hasMatch())
            faults.push_back(where.toStdString());
        else if (const QChar key = keyOf(text); key.isNull())
            faults.push_back(where.toStdString());
        else if (const auto [earlier, isNew] = keysByMenu[path].emplace(key, text); !isNew)
            faults.push_back((path + ": " + earlier->second + ", " + text).toStdString());
    });
    return faults;
}

namespace {

std::string nameOf(const QWidget& widget)
{
    // For example "QPushButton Save"; an object name, where there is one, comes before the
    // button's text.
    QString name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty())
        name += " " + widget.objectName();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
             button && !button->text().isEmpty())
        name += " " + QString(button->text()).remove('&');
    return name.toStdString();
}

// Radio buttons that go together: those of one exclusive group, or the automatically exclusive ones of one
// parent.
const QObject* radioGroupOf(const QWidget& widget)
{
    const auto* radio = qobject_cast<const QRadioButton*>(&widget);
    if (!radio)
        return nullptr;
    if (radio->group() && radio->group()->exclusive())
        return radio->group();
    return radio->autoExclusive() ? radio->parent() : nullptr;
}

} // namespace

// Presses Tab until the focus leaves the window, comes back to the first place or seems stuck, and
// notes each widget reached. Widgets that could take Tab but weren't reached are faults, and so
// are letters that are shared.
std::vector<std::string> KeyboardFaults(QWidget& window)
{
    // A window that the window before it gives the keyboard back to, as it closes, after this one showed,
    // takes it back, with the events that are on their way once this one is active.
    for (int tries = 0; tries < 3 && !window.isActiveWindow(); ++tries) {
        window.activateWindow();
        if (QTest::qWaitForWindowActive(&window, 1000))
            QCoreApplication::processEvents();
    }
    if (!window.isActiveWindow())
        return {"The window doesn't take the keyboard"};
    std::vector<std::string> faults;
    std::set<QWidget*> reached;
    // A list that Tab goes through a cell at a time has the keyboard again at each of its cells.
    const auto where = [](QWidget* focus) {
        const auto* list = qobject_cast<QAbstractItemView*>(focus);
        return std::tuple(focus, list ? list->currentIndex().row() : -1,
                          list ? list->currentIndex().column() : -1);
    };
    std::optional<decltype(where(nullptr))> first;
    QWidget* last = nullptr;
    int samePresses = 0;
    for (int press = 0; press < 1000; ++press) {
        QWidget* focus = QApplication::focusWidget();
        // Without a focus inside the window, the key goes to the window itself, which moves the
        // focus on from there.
        QTest::keyClick(focus && window.isAncestorOf(focus) ? focus : &window, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (!focus || !window.isAncestorOf(focus))
            break;
        // An empty `first` equals no place, so the first press gets past this.
        if (first == where(focus))
            break;
        if (!first)
            first = where(focus);
        reached.insert(focus);
        samePresses = focus == last ? samePresses + 1 : 0;
        last = focus;
        // A widget that keeps Tab for itself, reached after another, doesn't lead back to `first`,
        // so the walk is ended here. Cells of a list count as the same widget, though each is a
        // place of its own.
        if (samePresses == 100) {
            faults.push_back("Tab stays in " + nameOf(*focus));
            break;
        }
    }
    std::set<const QObject*> radioGroupsReached;
    for (QWidget* widget : reached) {
        if (const QObject* group = radioGroupOf(*widget))
            radioGroupsReached.insert(group);
    }
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // One with a focus proxy hands the focus on, and the proxy is looked at in its own right.
        // Child widgets may also belong to another window, such as a dialog, which this window's
        // Tab doesn't enter.
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
            widget->focusProxy() || widget->window() != &window || reached.contains(widget))
            continue;
        // Tab enters a group of radio buttons at one of them and the arrow keys move among the
        // others, so one reached stands for all.
        if (const QObject* group = radioGroupOf(*widget); group && radioGroupsReached.contains(group))
            continue;
        faults.push_back("Tab misses " + nameOf(*widget));
    }
    for (std::string& shared : SharedMnemonics(window))
        faults.push_back("Shared key " + shared);
    return faults;
}

// Walks by Tab from the first control of the focus chain and compares where each one lies with
// those before it. The walk ends when it is back at the first, leaves the window or has taken 1000
// presses.
std::vector<std::string> TabOrderJumps(QWidget& window)
{
    // As KeyboardFaults takes it.
    for (int tries = 0; tries < 3 && !window.isActiveWindow(); ++tries) {
        window.activateWindow();
        if (QTest::qWaitForWindowActive(&window, 1000))
            QCoreApplication::processEvents();
    }
    if (!window.isActiveWindow())
        return {"The window doesn't take the keyboard"};
    QWidget* first = window.nextInFocusChain();
    while (first != &window && !(first->isVisible() && first->isEnabled() &&
                                 (first->focusPolicy() & Qt::TabFocus) && !first->focusProxy()))
        first = first->nextInFocusChain();
    // The chain came round to the window itself: nothing in it takes Tab, so there is no order to
    // judge.
    if (first == &window)
        return {};
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Where it shows: one scrolled out of sight stands for the part of the window that would show it.
    const auto placeOf = [&window](const QWidget& widget) {
        QRect place(widget.mapTo(&window, QPoint()), widget.size());
        for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget()) {
            const QRect room(up->mapTo(&window, QPoint()), up->size());
            // Clipped by each parent in turn. In a view from 0 to 300, a row at 500 to 520 lies
            // wholly outside and takes the view's own rectangle, so scrolling doesn't look like a
            // jump.
            place = place.intersects(room) ? place.intersected(room) : room;
        }
        return place;
    };
    std::vector<std::string> faults;
    QPointer<QWidget> left = QApplication::focusWidget();
    if (!left || !window.isAncestorOf(left))
        return {"The window doesn't take the keyboard"};
    // Taken ahead of the key press, which may delete the widget, as when an editor closes; `left`
    // is then null, but the name is still there for the message.
    std::string leftName = nameOf(*left);
    std::vector<QRect> read{placeOf(*left)};
    for (int press = 0; press < 1000 && left && window.isAncestorOf(left); ++press) {
        QTest::keyClick(left, Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        if (!reached || reached == first || !window.isAncestorOf(reached))
            break;
        // The focus may stay where it is while Tab moves through a list's cells; the bound on
        // presses ends this if it goes on.
        if (reached == left)
            continue;
        // Up to the top of a column beside those read is as the eye goes; up above what was read is not.
        const QRect to = placeOf(*reached);
        // True if something read lies wholly below the new place and shares part of its width.
        // Going from 200 down to 40 to 60 is a fault if a control read at 100 to 120 is under it,
        // and none if the new column stands apart.
        const bool aboveWhatWasRead = std::ranges::any_of(read, [&to](const QRect& place) {
            return place.top() > to.bottom() && place.left() <= to.right() && place.right() >= to.left();
        });
        if (to.bottom() < read.back().top() && aboveWhatWasRead)
            faults.push_back("Tab goes up from " + leftName + " to " + nameOf(*reached));
        read.push_back(to);
        left = reached;
        leftName = nameOf(*reached);
    }
    return faults;
}

// Makes up the messages that KeyboardFaults() would give for the buttons of the button boxes and
// keeps those alone. Both places must word them alike, or faults drop out unnoticed.
std::vector<std::string> ButtonsThatTabMisses(QWidget& window)
{
    std::set<std::string> missed{"The window doesn't take the keyboard"};
    for (const QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->buttons())
            missed.insert("Tab misses " + nameOf(*button));
    }
    std::vector<std::string> faults = KeyboardFaults(window);
    std::erase_if(faults, [&](const std::string& fault) { return !missed.contains(fault); });
    return faults;
}

std::vector<std::string> ContextMenuFaults(QWidget& window)
{
    // A set, as `look` may meet the same menu more than once; the result is also sorted by it.
    std::set<std::string> faults;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A scroll area's menu is its viewport's.
        if (!widget->isVisibleTo(&window) || widget->contextMenuPolicy() == Qt::NoContextMenu ||
            qobject_cast<QAbstractScrollArea*>(widget))
            continue;
        // The widget may be deleted while its menu is handled; this then turns null, and the steps
        // after the event leave it alone.
        const QPointer<QWidget> clicked = widget;
        // A menu that runs its own loop is looked at from a timer, one that only shows once the click is
        // done.
        const auto look = [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            const QWidget* owner = menu->parentWidget() ? menu->parentWidget() : clicked.data();
            for (const std::string& fault : MenuItemsWithoutTheirOwnKey(*menu))
                faults.insert((owner ? nameOf(*owner) : std::string("A control")) + ": " + fault);
            // Ends the menu's own loop as well, without which sendEvent() below wouldn't return.
            menu->close();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, look);
        // With an interval of 0 it fires whenever an event loop turns, so also inside
        // QMenu::exec().
        poll.start(0);
        const QPoint point = widget->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
        QApplication::sendEvent(widget, &event);
        // For a menu opened with popup(), which returns at once, before the timer has had a turn.
        look();
        // A button's menu, which is filled as it opens; the menu bar's button for the menus that don't fit
        // holds the menu bar's, which MenuItemsWithoutTheirOwnKey is asked of apart.
        const auto* push = qobject_cast<QPushButton*>(widget);
        const auto* tool = qobject_cast<QToolButton*>(widget);
        QMenu* menu = push ? push->menu() : tool ? tool->menu() : nullptr;
        if (!menu || !clicked || qobject_cast<QMenuBar*>(widget->parentWidget()))
            continue;
        // Lets the handlers that fill the menu run without showing it.
        emit menu->aboutToShow();
        for (const std::string& fault : MenuItemsWithoutTheirOwnKey(*menu))
            faults.insert(nameOf(*widget) + ": " + fault);
    }
    return {faults.begin(), faults.end()};
}
