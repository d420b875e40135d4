#pragma once

#include "widgets/commands/CommandActions.h"
#include "writer/host/Ribbon.h"

#include <QPointer>
#include <QSet>
#include <QTabWidget>

#include <functional>

namespace Writer {

// The tabs above a document: the word processor's own, and the add-in's. The add-in is asked about its
// controls only for the active document, since that is the one that it answers for.
class RibbonBar : public QTabWidget {
public:
    // `home` has a submenu for each group of the first tab; the first command of each is shown large.
    RibbonBar(QWidget* window, const MenuTable& home, Ribbon& ribbon, WordProcessor& processor,
              const OpenDocument& document);

    // The keyboard's way in: it lands on the tabs, whose arrows choose one; Down or Return goes into the
    // tab's controls, where the arrows and Tab move, Return runs one and gives the keyboard back to where it
    // came from, as Escape does without running any. `text` is where it goes back to when it came from
    // nowhere else.
    void enter();
    void leave();
    bool hasKeyboard() const;
    void setText(std::function<QWidget*()> text) { m_text = std::move(text); }

private:
    // A widget and the control that it shows.
    struct Shown {
        RibbonControl control;
        QPointer<QWidget> widget;
        QPointer<QWidget> tab;
    };

    void rebuild();
    QWidget* createControl(const RibbonControl& control);
    void invalidate(const QString& id);
    void refresh();
    void showState(const Shown& shown);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takeKey(QWidget& widget, const QKeyEvent& key);
    void watchKeys(QWidget& tab);
    // The control before or after `control` in the tab, or in the folded group, that shows it, round.
    QWidget* beside(QWidget& control, bool after) const;

    Ribbon& m_ribbon;
    WordProcessor& m_processor;
    const OpenDocument& m_document;
    std::vector<Shown> m_shown;
    QSet<QString> m_invalid;
    QTimer m_refresh;
    bool m_isRefreshing = false;
    bool m_showsAddInNext = false;
    QPointer<QWidget> m_before;
    std::function<QWidget*()> m_text;
};

// The visible ones of those controls, as they are now.
std::vector<MenuEntry> MenuEntriesOf(const std::vector<RibbonControl>& controls);

// The add-in's labels and captions mark an item's access key with "&" before it, and stand for "&" itself
// with "&&", as the word processor's menus read them: a label as a control shows it that has no access key.
QString WithoutAccessKey(const QString& label);

} // namespace Writer
