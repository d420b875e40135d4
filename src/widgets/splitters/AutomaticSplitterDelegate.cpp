/*
 * Opens, closes and sizes one pane of a two-pane splitter, on calls from the program and on mouse
 * events that it filters from the divider. m_open says what state the pane is in, and fold makes
 * the widget match it by squeezing its limits to zero or giving them back. A wanted size waits in
 * m_pendingSize until the splitter is visible and the pane open; layOut, which also runs when the
 * splitter is shown, then applies it. During a drag out of a closed pane, the widget is unfolded
 * while m_open is still false, until endDrag settles which it is.
 */
#include "widgets/splitters/AutomaticSplitterDelegate.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QSplitter>

// With two panes, 1 minus the index of one is the index of the other. Handle 1 is the divider
// between them.
AutomaticSplitterDelegate::AutomaticSplitterDelegate(QSplitter& splitter, QWidget& automaticView)
    : QObject(&splitter),
      m_splitter(splitter),
      m_automaticView(automaticView),
      m_userView(*splitter.widget(1 - splitter.indexOf(&automaticView)))
{
    splitter.setChildrenCollapsible(false);
    splitter.setStretchFactor(splitter.indexOf(&m_userView), 1);
    splitter.handle(1)->installEventFilter(this);
    splitter.installEventFilter(this);
}

void AutomaticSplitterDelegate::setAutomaticViewConstraints(int minimum, int maximum)
{
    if (m_open)
        return constrain(m_automaticView, minimum, maximum);
    fold(false); // They are the open pane's, and stand once it opens.
    constrain(m_automaticView, minimum, maximum);
    // Folding again stores the new limits as the ones to reopen with.
    fold(true);
}

void AutomaticSplitterDelegate::setUserViewConstraints(int minimum, int maximum)
{
    constrain(m_userView, minimum, maximum);
}

void AutomaticSplitterDelegate::setCollapsibleByDrag(bool collapsible)
{
    m_collapsibleByDrag = collapsible;
    m_splitter.setCollapsible(m_splitter.indexOf(&m_automaticView), collapsible);
}

bool AutomaticSplitterDelegate::automaticViewOpen() const
{
    return m_open;
}

int AutomaticSplitterDelegate::automaticViewSize() const
{
    if (!automaticViewOpen())
        return 0;
    // A size that still waits to be applied is reported as if it already held.
    return m_pendingSize > 0 ? m_pendingSize : extentOf(m_automaticView.size());
}

void AutomaticSplitterDelegate::setAutomaticViewSize(int size)
{
    if (size <= 0)
        return;
    // For a closed pane this stays pending, and becomes the size that it opens at.
    m_pendingSize = size;
    if (m_splitter.isVisible())
        applyPendingSize();
}

bool AutomaticSplitterDelegate::validAutomaticViewSize(int size) const
{
    return size >= extentOf(m_automaticView.minimumSize()) &&
           size <= extentOf(m_automaticView.maximumSize()) &&
           room() - size >= extentOf(m_userView.minimumSize());
}

bool AutomaticSplitterDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_splitter) {
        if (event->type() == QEvent::Show)
            layOut();
        return false;
    }
    // The filter runs before the divider sees the press, so a closed pane is already unfolded when
    // the splitter starts its move.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        beginDrag();
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        endDrag();
    // A double click arrives as press, release, double click, release. The first pair begins and
    // ends a drag that moved nothing, and the last release finds no drag to end, so the pane is
    // toggled just once.
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    if (m_action)
        m_action();
    else
        setOpen(!automaticViewOpen());
    return true;
}

void AutomaticSplitterDelegate::setOpen(bool open)
{
    if (m_locked || open == automaticViewOpen())
        return;
    // Read before m_open changes, since a closed pane reports a size of 0. While the splitter is
    // hidden, a size already pending is kept.
    if (!open && m_splitter.isVisible())
        m_pendingSize = automaticViewSize();
    m_open = open;
    fold(!open);
    layOut();
    emit automaticViewOpenChanged(open);
}

// The splitter moves the divider itself, and collapses the pane past half its least size: a closed pane is
// unfolded for the drag, as a collapsed pane of its own size, so that a drag out of it opens it.
void AutomaticSplitterDelegate::beginDrag()
{
    if (!m_collapsibleByDrag || m_locked || !m_splitter.isVisible())
        return;
    m_dragging = true;
    m_sizeBeforeDrag = automaticViewSize();
    if (m_open)
        return;
    fold(false);
    // Unfolding enabled the pane; it stays out of the keyboard's reach until endDrag finds it
    // open.
    m_automaticView.setEnabled(false);
    QList<int> sizes{0, std::max(room(), 1)};
    if (m_splitter.widget(0) == &m_userView)
        sizes.swapItemsAt(0, 1);
    m_splitter.setSizes(sizes);
}

void AutomaticSplitterDelegate::endDrag()
{
    if (!m_dragging)
        return;
    // A collapsed pane has a size of 0 here.
    const bool open = m_splitter.sizes().value(m_splitter.indexOf(&m_automaticView)) > 0;
    if (!m_open && !open) { // Not dragged far enough out: it stays as it was.
        m_dragging = false;
        fold(true);
        return layOut();
    }
    if (open != m_open) {
        m_open = open;
        if (open) {
            // The drag itself has set the size, so the one remembered from closing is dropped.
            m_pendingSize = 0;
            m_automaticView.setEnabled(true);
        } else {
            // A pane that was 240 wide at the press and is dragged shut reopens at 240, not at the
            // 0 where the drag ended.
            m_pendingSize = m_sizeBeforeDrag;
            fold(true);
            layOut();
        }
        emit automaticViewOpenChanged(open);
    }
    // Cleared only after the signal, so that its listeners can tell from dragging() that a drag
    // caused the change.
    m_dragging = false;
}

// Folded, the pane has no least and no room, so that the splitter counts it for nothing; it keeps its
// divider, and is kept out of the keyboard's way as well as out of sight.
void AutomaticSplitterDelegate::fold(bool folded)
{
    QLayout* layout = m_automaticView.layout();
    if (folded) {
        // The pane must be unfolded when it is folded: a second fold in a row would store the zero
        // limits as the open ones.
        m_openMinimum = m_automaticView.minimumSize();
        m_openMaximum = m_automaticView.maximumSize();
        if (layout) { // A layout that sets the pane's limits would set them back.
            m_openConstraint = layout->sizeConstraint();
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        }
        m_automaticView.setMinimumSize(0, 0);
        m_automaticView.setMaximumSize(0, 0);
    } else {
        m_automaticView.setMinimumSize(m_openMinimum);
        m_automaticView.setMaximumSize(m_openMaximum);
        if (layout)
            layout->setSizeConstraint(static_cast<QLayout::SizeConstraint>(m_openConstraint));
    }
    m_automaticView.setEnabled(!folded);
}

void AutomaticSplitterDelegate::layOut()
{
    if (!m_splitter.isVisible())
        return;
    if (m_open) {
        // An open pane that has no size yet takes the larger of its least size and its hint: 100
        // and 180 give 180.
        if (m_pendingSize <= 0 && m_splitter.sizes().value(m_splitter.indexOf(&m_automaticView)) <= 0)
            m_pendingSize =
                std::max(extentOf(m_automaticView.minimumSize()), extentOf(m_automaticView.sizeHint()));
        return applyPendingSize();
    }
    QList<int> sizes{0, std::max(room(), 1)};
    if (m_splitter.widget(0) == &m_userView)
        sizes.swapItemsAt(0, 1);
    m_splitter.refresh();
    m_splitter.setSizes(sizes);
}

void AutomaticSplitterDelegate::applyPendingSize()
{
    if (m_pendingSize <= 0 || !automaticViewOpen())
        return;
    // Taken once, so that a later layout leaves the divider where the user has put it. With a room
    // of 600, a size of 200 gives 200 and 400, swapped if the user's pane comes first.
    const int size = std::exchange(m_pendingSize, 0);
    QList<int> sizes{size, std::max(room() - size, 1)};
    if (m_splitter.widget(0) == &m_userView)
        sizes.swapItemsAt(0, 1);
    m_splitter.refresh();
    m_splitter.setSizes(sizes);
}

void AutomaticSplitterDelegate::constrain(QWidget& view, int minimum, int maximum) const
{
    minimum = std::max(minimum, 0);
    maximum = maximum == kNoLimit ? QWIDGETSIZE_MAX : maximum;
    if (m_splitter.orientation() == Qt::Horizontal) {
        view.setMinimumWidth(minimum);
        view.setMaximumWidth(maximum);
    } else {
        view.setMinimumHeight(minimum);
        view.setMaximumHeight(maximum);
    }
}

int AutomaticSplitterDelegate::extentOf(const QSize& size) const
{
    return m_splitter.orientation() == Qt::Horizontal ? size.width() : size.height();
}

int AutomaticSplitterDelegate::room() const
{
    // What the two panes share: 605 along the split with a divider of 5 leaves 600.
    return extentOf(m_splitter.contentsRect().size()) - m_splitter.handleWidth();
}
