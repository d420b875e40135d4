#include "support/Mnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>

#include <functional>
#include <map>

namespace {

// The letter after the first "&" that doesn't stand for itself; none without one.
QChar keyOf(const QString& text)
{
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
        if (const QChar key = keyOf(text); !key.isNull())
            textsByKey[key] << text;
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            note(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            note(label->text());
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget); box && box->isCheckable())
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

std::vector<std::string> MenuItemsWithoutTheirOwnKey(const QMenuBar& bar)
{
    const QRegularExpression rawKey("^(IDS?_|[a-z]+\\.[a-z])");
    std::vector<std::string> faults;
    std::map<QString, std::map<QChar, QString>> keysByMenu;
    walk(bar, "", [&](const QAction& action, const QString& path) {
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
