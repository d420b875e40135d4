/*
 * Builds menus, toolbars and combo boxes from the processor's command bars, and only for versions
 * up to kNewestHostWithoutRibbon. rebuild creates the widgets when the bars are replaced and pairs
 * each action or box with its item; update then writes captions, shortcuts and states from the
 * items, and runs alone when only those have changed. What the user chooses goes back through
 * CommandBarSet::choose, and a popup reports its opening through open.
 */
#include "writer/window/CommandBarView.h"

#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "wordapi/AddIn.h"
#include "wordapi/Keys.h"
#include "writer/window/RibbonBar.h"

#include <QComboBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace Writer {

namespace {

using Kind = CommandBarItem::Kind;

constexpr int kComboBoxWidth = 220;

} // namespace

CommandBarView::CommandBarView(QMainWindow& window, WordProcessor& processor)
    : QObject(&window), m_window(window), m_processor(processor)
{
    // The window is the parent, so the view and these connections end with it. Bars may have been
    // set before the view existed, hence the first rebuild here.
    connect(&processor.commandBars(), &CommandBarSet::replaced, this, &CommandBarView::rebuild);
    connect(&processor.commandBars(), &CommandBarSet::changed, this, &CommandBarView::update);
    rebuild();
}

void CommandBarView::rebuild()
{
    for (QMenu* menu : std::exchange(m_menus, {}))
        delete menu;
    for (QToolBar* bar : std::exchange(m_toolBars, {}))
        delete bar;
    // These hold plain pointers to actions and boxes of the bars just deleted, which the next
    // update would follow. They are cleared before the version check, which may return early.
    m_actions.clear();
    m_comboBoxes.clear();
    if (m_processor.majorVersion() > Word::kNewestHostWithoutRibbon)
        return;
    for (const CommandBar& bar : m_processor.commandBars().bars()) {
        if (bar.isMenu) {
            QMenu* menu = m_menus.emplace_back(m_window.menuBar()->addMenu(ToQString(bar.caption)));
            addItems(*menu, bar.controls);
            continue;
        }
        QToolBar* toolBar = m_toolBars.emplace_back(new QToolBar(ToQString(bar.caption), &m_window));
        // Qt's saveState and restoreState tell toolbars apart by object name.
        toolBar->setObjectName(ToQString(bar.tag));
        toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_window.addToolBar(Qt::TopToolBarArea, toolBar);
        for (const auto& item : bar.controls) {
            if (item->kind == Kind::Separator) {
                toolBar->addSeparator();
            } else if (item->kind == Kind::ComboBox) {
                auto* box = new QComboBox;
                box->setMinimumWidth(kComboBoxWidth);
                box->setToolTip(ToQString(item->caption));
                // Qt sends activated only for a choice by the user, so setting the index in update
                // doesn't come back here. Qt counts from 0 and the item from 1: the first text
                // arrives as index 0 and is chosen as 1.
                connect(box, &QComboBox::activated, this,
                        [this, item](int index) { m_processor.commandBars().choose(*item, index + 1); });
                toolBar->addWidget(box);
                // The box is still empty; update fills it from the item.
                m_comboBoxes.emplace_back(box, item);
            } else if (item->kind == Kind::Popup) {
                auto* button = new QToolButton;
                // Qt takes a single & for an access key, so one that belongs to the text is
                // doubled: "Cut & Paste" is set as "Cut && Paste" and shows as written.
                button->setText(WithoutAccessKey(ToQString(item->caption)).replace('&', "&&"));
                button->setMenu(addPopup(item));
                button->setPopupMode(QToolButton::InstantPopup);
                toolBar->addWidget(button);
            } else {
                addButton(*toolBar, item, false);
            }
        }
    }
    update();
}

// Calls addPopup for a popup, which calls back here for its children, so menus nest as deep as the
// items do.
void CommandBarView::addItems(QMenu& menu, const std::vector<std::shared_ptr<CommandBarItem>>& items)
{
    for (const auto& item : items) {
        if (item->kind == Kind::Separator)
            menu.addSeparator();
        else if (item->kind == Kind::Popup)
            menu.addMenu(addPopup(item));
        else
            addButton(menu, item, true);
    }
}

// The action belongs to the menu or toolbar it is put in and goes with it. It has no text until
// update runs, and its slot shares ownership of the item.
void CommandBarView::addButton(QWidget& into, const std::shared_ptr<CommandBarItem>& item, bool inMenu)
{
    auto* action = new QAction(&into);
    connect(action, &QAction::triggered, this, [this, item] { m_processor.commandBars().choose(*item); });
    into.addAction(action);
    m_actions.push_back({action, item, inMenu});
}

// The add-in sets its items as it opens.
QMenu* CommandBarView::addPopup(const std::shared_ptr<CommandBarItem>& item)
{
    auto* menu = new QMenu(ToQString(item->caption), &m_window);
    connect(menu, &QMenu::aboutToShow, this, [this, item] { m_processor.commandBars().open(item); });
    addItems(*menu, item->children);
    // Entered with inMenu false although it is a menu: update recognises it by action->menu() and
    // keeps its access key.
    m_actions.push_back({menu->menuAction(), item, false});
    return menu;
}

QString CommandBarView::shortcutOf(const CommandBarItem& item) const
{
    // A button without a macro stops here, so it can't match a binding whose command is empty. If
    // several keys run the macro, the first binding is shown.
    if (item.kind != Kind::Button || item.macro.empty())
        return {};
    for (const Word::KeyBindingPtr& binding : m_processor.KeyBindings()->Items()) {
        if (binding->Command() == Common::UTF8ToWide(item.macro))
            return QKeySequence(Word::KeyCombinationOf(binding->KeyCode()))
                .toString(QKeySequence::NativeText);
    }
    return {};
}

void CommandBarView::update()
{
    for (const auto& [action, item, inMenu] : m_actions) {
        // The keys run the macros by themselves: they are only shown. A toolbar's button has no access key.
        const QString caption = WithoutAccessKey(ToQString(item->caption));
        const QString shortcut = shortcutOf(*item);
        const bool isInMenu = inMenu || action->menu();
        const QString text = isInMenu ? ToQString(item->caption) : QString(caption).replace('&', "&&");
        // Qt sets what follows the tab in the menu's shortcut column. For the caption "&Insert"
        // and a shortcut that reads Ctrl+I, the menu entry becomes "&Insert", tab, "Ctrl+I", while
        // a toolbar button reads "Insert" with the tool tip "Insert (Ctrl+I)".
        action->setText(inMenu && !shortcut.isEmpty() ? text + '\t' + shortcut : text);
        action->setToolTip(shortcut.isEmpty() ? caption : caption + " (" + shortcut + ')');
        // A button that runs no macro only heads those below it.
        action->setEnabled(item->enabled && (item->kind != Kind::Button || !item->macro.empty()));
        // Checkable only while it is down: a click on a button that is up then doesn't check it by
        // itself, and the item's state decides.
        action->setCheckable(item->kind == Kind::Button && item->down);
        action->setChecked(item->down);
    }
    for (const auto& [box, item] : m_comboBoxes) {
        // Refilling the box and setting its index would send its change signals; they are held
        // back until this box is done.
        const QSignalBlocker quiet(box);
        QStringList texts;
        for (const std::wstring& text : item->items)
            texts << ToQString(text);
        QStringList shown;
        for (int index = 0; index < box->count(); ++index)
            shown << box->itemText(index);
        // Refilled only when the texts differ, so a change to some other item leaves the list
        // alone.
        if (shown != texts) {
            box->clear();
            box->addItems(texts);
        }
        // Set after the refill, since clear drops the current index. A listIndex of 3 selects Qt's
        // index 2, and 0 gives -1, which selects nothing.
        box->setCurrentIndex(item->listIndex - 1);
        box->setEnabled(item->enabled);
    }
}

} // namespace Writer
