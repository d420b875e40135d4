#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QSplitter;
class QWidget;

// Manages a splitter of two panes: the user's main one, and an automatic one that the program, or a double
// click on the divider, opens and closes. A closed pane folds to nothing and keeps its divider, which a
// double click opens again. Sizes are measured along the split.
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

    // 0 while it is closed.
    int automaticViewSize() const;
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
    // The pane's limits and its layout's rule while it is folded.
    QSize m_openMinimum, m_openMaximum;
    int m_openConstraint = 0;
    std::function<void()> m_action;
};
