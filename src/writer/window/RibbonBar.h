#pragma once

#include "widgets/commands/CommandActions.h"
#include "writer/host/Ribbon.h"

#include <QSet>
#include <QTabWidget>

namespace Writer {

// The tabs above a document: the word processor's own, and the add-in's. The add-in is asked about its
// controls only for the active document, since that is the one that it answers for.
class RibbonBar : public QTabWidget {
public:
    // `home` has a submenu for each group of the first tab; the first command of each is shown large.
    RibbonBar(QWidget* window, const MenuTable& home, Ribbon& ribbon, WordProcessor& processor,
              const OpenDocument& document);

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

    Ribbon& m_ribbon;
    WordProcessor& m_processor;
    const OpenDocument& m_document;
    std::vector<Shown> m_shown;
    QSet<QString> m_invalid;
    QTimer m_refresh;
    bool m_isRefreshing = false;
    bool m_showsAddInNext = false;
};

// The visible ones of those controls, as they are now.
std::vector<MenuEntry> MenuEntriesOf(const std::vector<RibbonControl>& controls);

} // namespace Writer
