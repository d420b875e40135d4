/*
 * Hands out access keys so that no two titles in a window share one while free letters remain. An
 * AccessKeys object collects lower-case characters: take() adds those already marked, keyed()
 * picks a free one and adds it too. For a page, a filter waits for the first Show event, then
 * takes every existing key before it gives out new ones.
 */
#include "widgets/forms/AccessKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace {

bool marksKey(const QString& text)
{
    return !QKeySequence::mnemonic(text).isEmpty();
}

// Keys the page's controls once, as it first shows, when its window's other controls and menus are there.
class KeyingAsShown : public QObject {
public:
    explicit KeyingAsShown(QWidget& page) : QObject(&page) { page.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            give(static_cast<QWidget&>(*watched));
            // Once is enough, and deletion has to wait until the event has been delivered, as this
            // object is still handling it.
            deleteLater();
        }
        return false;
    }

private:
    static void give(QWidget& page)
    {
        AccessKeys keys;
        QWidget& window = *page.window();
        if (const auto* main = qobject_cast<QMainWindow*>(&window); main && main->menuWidget()) {
            for (const QAction* menu : main->menuWidget()->actions())
                keys.take(menu->text());
        }
        // Hidden buttons elsewhere in the window don't reserve keys, but the page's own do, shown
        // or not. A label counts only with a buddy, without which its "&" marks no key.
        for (const QWidget* control : window.findChildren<QWidget*>()) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(control);
                button && (button->isVisible() || page.isAncestorOf(button)))
                keys.take(button->text());
            else if (const auto* label = qobject_cast<const QLabel*>(control); label && label->buddy())
                keys.take(label->text());
        }
        // A title that marks no key shows "&&" as "&", which keyed() takes as it shows.
        const auto keyed = [&keys](const QString& title) {
            // "Save && Close" becomes "Save & Close" here, and keyed() doubles the "&" again,
            // giving "&Save && Close" if S is free.
            return keys.keyed(QString(title).replace("&&", "&"));
        };
        for (QWidget* control : page.findChildren<QWidget*>()) {
            if (auto* button = qobject_cast<QAbstractButton*>(control);
                button && !button->text().isEmpty() && !marksKey(button->text()))
                button->setText(keyed(button->text()));
            else if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy() &&
                                                                   label->textFormat() != Qt::RichText &&
                                                                   !marksKey(label->text()))
                label->setText(keyed(label->text()));
        }
    }
};

} // namespace

void AccessKeys::take(const QString& title)
{
    // The sequence is Alt with the key, so key() drops the modifier: "&Undo" adds "u".
    if (const QKeySequence key = QKeySequence::mnemonic(title); !key.isEmpty())
        m_taken.insert(QChar(key[0].key()).toLower());
}

QString AccessKeys::keyed(const QString& title)
{
    QString shown = title;
    shown.replace('&', "&&");
    const auto isFree = [&](qsizetype at) {
        return title[at].isLetterOrNumber() && !m_taken.contains(title[at].toLower());
    };
    qsizetype key = -1;
    // Starts of words come first; the second loop accepts a free letter or digit anywhere.
    for (qsizetype at = 0; at < title.size() && key < 0; ++at) {
        if ((at == 0 || title[at - 1].isSpace()) && isFree(at))
            key = at;
    }
    for (qsizetype at = 0; at < title.size() && key < 0; ++at) {
        if (isFree(at))
            key = at;
    }
    // With no character free, or an empty title, the result marks no key, but its "&" are still
    // doubled.
    if (key < 0)
        return shown;
    m_taken.insert(title[key].toLower());
    // Each "&" before the key has become two, which moves the place along. With "r" taken, "R&D
    // Files" picks F at 4; one "&" precedes it, so the mark goes in at 5: "R&&D &Files".
    return shown.insert(key + title.first(key).count('&'), '&');
}

void AccessKeys::giveAsShown(QWidget& page)
{
    // The page owns the filter, which goes with it if the page never shows.
    new KeyingAsShown(page);
}
