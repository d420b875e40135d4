/*
 * Builds, paints and closes a frameless window that stays on top and is shown in two ways: by
 * ShowSplash with the keyboard, or by showAndBlow without it and on a timer. Both go through
 * present(), and CloseSplash resets the state for the next showing. In between, the handler of
 * focusWindowChanged decides whether a newly active window closes it, going by m_beneath and
 * m_overTheLaunch.
 */
#include "desktop/app/windows/QMSplashWindow.h"

#include "desktop/app/commands/WebPages.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QScreen>
#include <QWindow>

namespace {

constexpr std::chrono::seconds kShowTime{5};
constexpr QSize kSize(520, 300);
constexpr QRect kLogo(36, 64, 132, 132);
// The left margin clears the logo, which ends at 36 + 132 = 168, while the text begins at 192.
constexpr QMargins kTextMargins(192, 78, 28, 22);
constexpr int kNamePixelSize = 44;

const QColor kTopColor(0xfb, 0xfa, 0xf6), kBottomColor(0xe4, 0xec, 0xf4), kInkColor(0x17, 0x3f, 0x6b);
const QColor kAccentColor(0xf2, 0xb1, 0x34);

// The href is only a placeholder that makes the text a link; a click calls follow, and nothing is
// opened by the address.
QLabel* createLink(const QString& text, const std::function<void()>& follow)
{
    auto* label = new QLabel(QString("<a href='-' style='color: %1'>%2</a>").arg(kInkColor.name(), text));
    QObject::connect(label, &QLabel::linkActivated, follow);
    return label;
}

} // namespace

QMSplashWindow::QMSplashWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Set on the window so that the labels, its children, inherit the ink colour.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, kInkColor);
    setPalette(colors);

    auto* name = new QLabel(qLocalString("Quillmark"));
    QFont large = font();
    large.setPixelSize(kNamePixelSize);
    large.setWeight(QFont::DemiBold);
    name->setFont(large);

    auto* links = new QHBoxLayout;
    if (HasWebPage(kProductPage)) {
        links->addWidget(createLink(qLocalString("Web Site"), [] { OpenWebPage(kProductPage); }));
        links->addSpacing(fontMetrics().height());
    }
    links->addWidget(createLink(qLocalString("Acknowledgements"), [this] { showAcknowledgments(); }));
    links->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTextMargins);
    layout->addWidget(name);
    layout->addWidget(new QLabel(qLocalString("IDS_SPLASH_TAGLINE")));
    layout->addWidget(new QLabel(qLocalString("Version %@", QCoreApplication::applicationVersion())));
    layout->addStretch();
    layout->addLayout(links);
    // Larger where a large font needs it, beside the logo in its place.
    setFixedSize(kSize.expandedTo(layout->sizeHint()));

    m_timer.setSingleShot(true);
    m_timer.callOnTimeout(this, &QMSplashWindow::CloseSplash);
    // A null window means that the focus went to no window of this application, and the splash
    // stays. Otherwise it stays only for itself and for the windows that isBeneath() accepts.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window || isHidden())
            return;
        if (window == windowHandle()) {
            // Once it has the keyboard as the About box, the allowance ends: the next other window
            // to become active closes it. During the launch the allowance goes on.
            if (!m_overTheLaunch)
                m_beneath.clear();
        } else if (isBeneath(window)) {
            // The latest such window is the one that CloseSplash gives the keyboard back to.
            m_keyboardBefore = window;
        } else {
            CloseSplash();
        }
    });
}

void QMSplashWindow::ShowSplash()
{
    // Read before present() and activateWindow(), which make the splash itself the active window.
    m_keyboardBefore = QApplication::activeWindow() ? QApplication::activeWindow()->windowHandle() : nullptr;
    m_beneath.clear();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            m_beneath << window->windowHandle();
    }
    // Takes back what showAndBlow may have set on this same window.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    present();
    activateWindow();
}

void QMSplashWindow::showAndBlow()
{
    // The list can start empty, since m_overTheLaunch makes isBeneath() accept application windows
    // as they open.
    m_beneath.clear();
    m_overTheLaunch = true;
    setAttribute(Qt::WA_ShowWithoutActivating);
    present();
    m_timer.start(kShowTime);
}

void QMSplashWindow::launchHasFinished()
{
    // The flag is dropped even when the splash is hidden already, and a second call does nothing.
    if (!std::exchange(m_overTheLaunch, false) || isHidden())
        return;
    // Listed one by one from here on, because without the flag isBeneath() knows only what is in
    // m_beneath.
    for (const AppWindow* window : AppWindow::openWindows())
        m_beneath << window->windowHandle();
    raise(); // Without a window manager, the windows shown since would cover it.
}

void QMSplashWindow::CloseSplash()
{
    m_timer.stop();
    m_overTheLaunch = false;
    m_beneath.clear();
    // Asked before hide(), after which the window is no longer the active one.
    const bool hadKeyboard = isActiveWindow();
    hide();
    // A window manager would give it to the window beneath.
    if (hadKeyboard && m_keyboardBefore && m_keyboardBefore->isVisible())
        m_keyboardBefore->requestActivate();
}

void QMSplashWindow::present()
{
    // With the size 520 by 300 and an available area of 1920 by 1080 at the origin, the centres
    // are (959, 539) and (259, 149), which puts the corner at (700, 390).
    move(screen()->availableGeometry().center() - rect().center());
    show();
    raise();
}

bool QMSplashWindow::isBeneath(const QWindow* window) const
{
    // A window destroyed meanwhile leaves a null QPointer, which matches no window asked about.
    if (std::ranges::any_of(m_beneath,
                            [window](const QPointer<QWindow>& beneath) { return beneath == window; }))
        return true;
    return m_overTheLaunch &&
           std::ranges::any_of(AppWindow::openWindows(), [window](const AppWindow* opened) {
               return opened->windowHandle() == window;
           });
}

void QMSplashWindow::paintEvent(QPaintEvent*)
{
    constexpr int kBandHeight = 6;
    QPainter painter(this);
    QLinearGradient paper(0, 0, 0, height());
    paper.setColorAt(0, kTopColor);
    paper.setColorAt(1, kBottomColor);
    painter.fillRect(rect(), paper);
    painter.fillRect(0, 0, width(), kBandHeight, kInkColor);
    // Painted over the ink band, so that the part above the logo, from 36 to 167, is in the accent
    // colour.
    painter.fillRect(kLogo.left(), 0, kLogo.width(), kBandHeight, kAccentColor);
    painter.setPen(kInkColor);
    // An outline reaches one pixel past the size of its rectangle, so without the adjustment its
    // right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    LoadIcon("quillmark").paint(&painter, kLogo);
}

void QMSplashWindow::mousePressEvent(QMouseEvent*)
{
    CloseSplash();
}

void QMSplashWindow::keyPressEvent(QKeyEvent*)
{
    CloseSplash();
}

void QMSplashWindow::showAcknowledgments()
{
    CloseSplash(); // It would stay above the alert.
    PresentAlert({.kind = Alert::Kind::Information, .text = wLocalString("IDS_ACKNOWLEDGEMENTS")});
}
