#pragma once

#include "desktop/shell/library/ILibraryWindow.h"

#include <QSplitter>

#include <map>

class AutomaticSplitterDelegate;
class QTabWidget;

// Arranges the library window: groups on the left, the search panel above the list, and the reference panel
// (preview, Quick Edit, PDF) wherever the layout has it.
class LibraryPanes : public QSplitter {
    Q_OBJECT

public:
    struct Layout {
        int number; // Libraries store it: ten times the panel's place, plus 1 when the panel is split.
        const char* title;
    };
    static constexpr int kListOnly = 0, kDefaultLayout = 21;
    static constexpr Layout kLayouts[] = {
        {20, "Panel at the &Right"},         {21, "Panel at the Right, &Split"}, {10, "Panel at the &Bottom"},
        {11, "Panel at the Bottom, S&plit"}, {kListOnly, "&List Only"},
    };

    // Takes both over.
    LibraryPanes(QWidget* list, QWidget* preview);

    void setPane(Pane pane, QWidget* widget);
    bool hasPane(Pane pane) const { return m_panes.contains(pane); }
    void revealPane(Pane pane);
    void setPaneTitle(Pane pane, const QString& title);
    void revealPreview();

    // For the groups and the search panel.
    bool barIsOpen(Pane pane) const;
    void setBarOpen(Pane pane, bool open);
    // The least width in which the list, or the search panel while it is open, keeps its least beside the
    // groups, both having given way.
    int leastWidth() const;
    // The width of the groups, or that with which they will open again.
    int sideBarSize() const;
    void setSideBarSize(int width);
    // What the groups need, for a library whose window has never been arranged: measured again once the
    // window is on its screen, with the fonts that the groups really have there.
    int naturalSideBarSize() const;
    void setNaturalSideBarSize();

    int activeConfiguration() const { return m_layout; }
    // The layout that the panel has, or comes back in from "List Only".
    int panelConfiguration() const { return m_layoutWithPanel; }
    // An unknown number does nothing.
    void setConfigurationAtIndex(int number);
    // Between "List Only" and the layout before it.
    void togglePanel() { setConfigurationAtIndex(m_layout == kListOnly ? m_layoutWithPanel : kListOnly); }
    // Where the dividers stand in each layout.
    QVariantMap layoutSizes();
    void setLayoutSizes(const QVariantMap& sizes);

signals:
    void barOpenChanged(Pane pane, bool open);
    void configurationChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AutomaticSplitterDelegate& barOf(Pane pane) const
    {
        return pane == Pane::Groups ? *m_sideBar : *m_topBar;
    }
    void implement();
    int leastListWidth() const;
    int leastSideBarWidth() const;
    void rememberSizes();
    void restoreSizes();
    void revealInPanel(QWidget* widget);
    void giveWayToList();
    bool isSplit() const;

    QWidget* m_preview;
    QWidget* m_groupsHost = new QWidget;
    QWidget* m_searchHost = new QWidget;
    QSplitter* m_listAndPanel;
    QSplitter* m_searchAndList;
    QSplitter* m_panel = new QSplitter;
    QTabWidget* m_tabs;
    AutomaticSplitterDelegate* m_sideBar;
    AutomaticSplitterDelegate* m_topBar;
    std::map<Pane, QWidget*> m_panes;
    int m_layout = kDefaultLayout;
    int m_layoutWithPanel = kDefaultLayout;
    int m_closedSideBarSize = 0;
    bool m_sideBarIsNatural = false;
    int m_naturalSideBar = 0;   // What the groups last asked for.
    int m_wantedSideBar = 0;    // The groups' width when the list doesn't need some of it.
    int m_panelGaveWay = 0;     // What the panel beside the list has lent it in a narrow window.
    bool m_panelFolded = false; // The panel gave all, having no room for its least.
    QVariantMap m_sizes;
};
