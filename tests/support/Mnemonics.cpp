#include "support/Mnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>
#include <QTabBar>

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
