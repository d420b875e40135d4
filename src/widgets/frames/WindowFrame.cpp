/*
 * Fits windows, frame included, into the screen's available area, and sets how they stack and
 * close. RoomOnScreen is the shared measure: it takes the frame's borders off the screen, so its
 * result can be compared with a window's geometry, which leaves the frame out. Restoring and
 * resizing both limit themselves to it.
 */
#include "widgets/frames/WindowFrame.h"

#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect RoomOnScreen(const QWidget& window)
{
    const QRect screen = window.screen()->availableGeometry();
    // Once it has shown, the window manager's frame is the difference; before, the style's title bar and
    // the borders of a window of its own.
    if (window.isVisible()) {
        // The gap on each side between frame and contents becomes a margin: contents starting at
        // 108 in a frame starting at 100 take 8 off the left.
        const QRect inside = window.geometry(), frame = window.frameGeometry();
        return screen.marginsRemoved({inside.left() - frame.left(), inside.top() - frame.top(),
                                      frame.right() - inside.right(), frame.bottom() - inside.bottom()});
    }
    const QStyle& style = *window.style();
    const int border = style.pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return screen.marginsRemoved(
        {border, style.pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border});
}

bool RestoreWindowFrame(QWidget& window, const QByteArray& frame)
{
    if (!window.restoreGeometry(frame))
        return false;
    const QRect screen = window.screen()->availableGeometry();
    // A maximized or full-screen window, or one already within the screen, keeps what was
    // restored.
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen) ||
        screen.contains(window.geometry()))
        return true;
    const QRect room = RoomOnScreen(window);
    QRect kept = window.geometry();
    // The minimum size is applied last, so it wins over the room where the two conflict.
    kept.setSize(kept.size().boundedTo(room.size()).expandedTo(window.minimumSize()));
    // The inner max keeps the clamp's upper limit from falling below its lower one: a window wider
    // than the room starts at the room's left edge. In a room from 0 to 1919, a width of 800
    // allows a left edge up to 1919 - 800 + 1 = 1120.
    kept.moveLeft(
        std::clamp(kept.left(), room.left(), std::max(room.left(), room.right() - kept.width() + 1)));
    kept.moveTop(std::clamp(kept.top(), room.top(), std::max(room.top(), room.bottom() - kept.height() + 1)));
    if (kept != window.geometry())
        window.setGeometry(kept);
    return true;
}

void ResizeWithinScreen(QWidget& window, const QSize& size)
{
    // Grows to the contents' hint first and is cut to the screen last, so the screen wins.
    window.resize(size.expandedTo(window.sizeHint()).boundedTo(RoomOnScreen(window).size()));
}

void StayAbove(QWidget& panel, const QWidget& window)
{
    // A widget has no window handle before its native window exists, and the next line needs one.
    panel.createWinId();
    // Returning here spares a visible panel from being hidden when nothing changes.
    if (panel.windowHandle()->transientParent() == window.windowHandle())
        return;
    if (panel.isVisible()) { // The window manager is told only when a window appears.
        const QPoint place = panel.pos();
        panel.hide();
        // Sets the place again so that the panel reappears where it stood. It is still hidden on
        // return, and showing it is left to the caller.
        panel.move(place);
    }
    panel.windowHandle()->setTransientParent(window.windowHandle());
}

void CloseOnEscape(QWidget& window)
{
    // It sees the key after the widgets in the window have left it, as the window's own keyPressEvent would.
    class Closer : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
                return false;
            // close() goes through the window's closeEvent, which can still refuse; the key counts
            // as handled either way.
            static_cast<QWidget*>(watched)->close();
            return true;
        }
    };
    // The window owns the filter, which lives as long as it does.
    window.installEventFilter(new Closer(&window));
}
