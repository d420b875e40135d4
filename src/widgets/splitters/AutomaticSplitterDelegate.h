#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QSplitter;
class QWidget;

// Manages a splitter of two panes: the user's main one, and an automatic one that the program, or a double
// click on the divider, opens and closes. A closed pane folds to nothing and keeps its divider, which a
// double click opens again; where the pane may be dragged shut, a drag of the divider past half its least
// size closes it, and a drag out of a closed pane's divider opens it. Sizes are measured along the split.
class AutomaticSplitterDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr int kNoLimit = -1;

    // The splitter already holds both panes, in either order, and owns the delegate.
    AutomaticSplitterDelegate(QSplitter& splitter, QWidget& automaticView);

    void setAutomaticViewConstraints(int minimum, int maximum = kNoLimit);
    void setUserViewConstraints(int minimum, int maximum = kNoLimit);

    // The pane reopens at the size that it had. Both do nothing while locked.
    void openAutomaticView() { setOpen(true); }
    void closeAutomaticView() { setOpen(false); }
    bool automaticViewOpen() const;
    void lock() { m_locked = true; }
    void unlock() { m_locked = false; }

    // Off at first: a drag of the divider stops at the pane's limits.
    void setCollapsibleByDrag(bool collapsible);

    // 0 while it is closed.
    int automaticViewSize() const;
    // What it opens at again; 0 while it is open.
    int closedSize() const { return m_open ? 0 : m_pendingSize; }
    // While the user drags the divider, and as a drag opens or closes the pane.
    bool dragging() const { return m_dragging; }
    // Takes effect when the pane is next on screen, if it isn't now.
    void setAutomaticViewSize(int size);
    // Whether both panes would then be within their limits.
    bool validAutomaticViewSize(int size) const;

    // What a double click on the divider does in place of closing the pane.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

signals:
    void automaticViewOpenChanged(bool open);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setOpen(bool open);
    void beginDrag();
    void endDrag();
    void fold(bool folded);
    void layOut();
    void applyPendingSize();
    void constrain(QWidget& view, int minimum, int maximum) const;
    int extentOf(const QSize& size) const;
    int room() const;

    QSplitter& m_splitter;
    QWidget& m_automaticView;
    QWidget& m_userView;
    int m_pendingSize = 0;
    bool m_open = true;
    bool m_locked = false;
    bool m_collapsibleByDrag = false;
    // A drag of the divider is under way; the size that the pane had as it began.
    bool m_dragging = false;
    int m_sizeBeforeDrag = 0;
    // The pane's limits and its layout's rule while it is folded.
    QSize m_openMinimum, m_openMaximum;
    int m_openConstraint = 0;
    std::function<void()> m_action;
};
