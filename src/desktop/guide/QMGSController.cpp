#include "desktop/guide/QMGSController.h"

#include "desktop/guide/GuidePages.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/shell/features/Providers.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/urls/QMURL.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr bool kQueuedFlipsEnabled = true;
constexpr bool kQueuedPagesEnabled = true;
constexpr bool kKioskModeFlipEnabled = true;
constexpr double kFlipDuration = 1.8;
constexpr double kTransitionDuration = 1.0;
constexpr double kMinDuration = 0.25;
constexpr double kMinFlipDuration = 0.45;
constexpr auto kNormalIdleTime = 60s;
constexpr auto kKioskIdleTime = 15s;
// The least width of the page, in which its texts still wrap into a few lines above a picture that has
// shrunk to half its width.
constexpr int kLeastPageWidth = 400;
constexpr QSize kArrowSize{32, 32};
constexpr int kDotSize = 10;
constexpr int kDotMargin = 8;

int pageCount()
{
    return static_cast<int>(GuidePages().size());
}

// A flat button draws no frame, and so none for the keyboard either: the link gets one of its own.
constexpr char kLinkStyle[] =
    "QPushButton { border: 1px solid transparent; border-radius: 2px; padding: 2px 6px; }"
    "QPushButton:focus { border-color: palette(highlight); }";

// The dot of the page shown is red and can't be clicked.
constexpr char kDotStyle[] = "QPushButton { border: none; border-radius: 5px; background: #b4b4b4; }"
                             "QPushButton:disabled { background: rgb(172, 32, 32); }";

// Return and Enter press a button that has the keyboard, as Space does: outside a dialog Qt's buttons answer
// Space alone, and the guide is a window.
class PressOnReturn : public QObject {
public:
    explicit PressOnReturn(QAbstractButton& button) : QObject(&button) { button.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

} // namespace

QMGSController::QMGSController(std::unique_ptr<GuideClock> clock) : m_clock(std::move(clock))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Nothing in it is left unsaved, so Escape closes it, as it does a dialog.
    CloseOnEscape(*this);
    // A welcome window is no place for a second copy of the application's menus, which the library's
    // window holds; their keys still work in it, since their actions belong to the window.
    menuBar()->hide();
}

QMGSController::~QMGSController()
{
    m_clock->disarm();
    if (m_running)
        m_running->stop();
}

void QMGSController::gsWindowStartup()
{
    const bool first = !m_newGSG;
    if (first) {
        build();
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    updatePageDisplay();
    const QRect room = RoomOnScreen(*this); // under the title bar that it will have
    show();
    // On a small screen at a large scale the page gives up some of its height, which its texts leave empty,
    // so that Turn Over and the dots stay on the screen.
    if (const int over = height() - room.height(); first && over > 0) {
        const int page = std::max(m_pageView->height() - over, m_pageView->sizeHint().height() / 2);
        const int shorter = height() - (m_pageView->height() - page);
        m_pageView->setFixedHeight(page);
        centralWidget()->layout()->activate(); // lowers the window's minimum height
        layout()->activate();
        resize(width(), shorter);
        move(x(), std::max(room.top(), room.center().y() - height() / 2));
    }
    BringToFront(this);
    m_destPageNum = 0;
    goToDestPage();
}

void QMGSController::build()
{
    m_newGSG = true;
    setWindowTitle(qLocalString("Welcome to Quillmark"));
    m_currPageNum = pageCount() - 1;
    m_prevPageNum = 0;
    m_destPageNum = m_currPageNum;

    auto* background = new QWidget;
    auto* column = new QVBoxLayout(background);
    auto* row = new QHBoxLayout;
    const auto arrow = [&](const char* icon, const char* description, void (QMGSController::*go)()) {
        auto* button = new QToolButton;
        button->setIcon(LoadIcon(icon));
        button->setIconSize(kArrowSize);
        button->setAutoRaise(true);
        button->setToolTip(qLocalString(description));
        button->setAccessibleName(qLocalString(description));
        connect(button, &QToolButton::clicked, this, go);
        return button;
    };
    m_prevButton = arrow("go-previous", "Go to the previous page", &QMGSController::goToPrevPage);
    m_nextButton = arrow("go-next", "Go to the next page", &QMGSController::goToNextPage);
    m_pageView = new GuidePageArea;
    // The page gives up width in a narrowed window, down to its least, but keeps its height.
    m_pageView->setMinimumWidth(kLeastPageWidth);
    m_pageView->setFixedHeight(m_pageView->sizeHint().height());
    connect(m_pageView, &GuidePageArea::clicked, this, &QMGSController::requestPageFlip);
    // Keeps the arrows where they are when one of them hides.
    for (QToolButton* button : {m_prevButton, m_nextButton}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    row->addWidget(m_prevButton);
    row->addWidget(m_pageView);
    row->addWidget(m_nextButton);
    column->addStretch(); // in a window made taller, the page stays in the middle
    column->addLayout(row);

    auto* links = new QHBoxLayout;
    m_pageTextButton = new QPushButton;
    m_pageTextButton->setFlat(true);
    m_pageTextButton->setCursor(Qt::PointingHandCursor);
    QFont underlined = m_pageTextButton->font();
    underlined.setUnderline(true);
    m_pageTextButton->setFont(underlined);
    m_pageTextButton->setStyleSheet(kLinkStyle);
    connect(m_pageTextButton, &QPushButton::clicked, this, &QMGSController::openTextLink);
    m_pageFlipButton = new QToolButton;
    m_pageFlipButton->setText(qLocalString("Turn Over"));
    m_pageFlipButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_pageFlipButton, &QToolButton::clicked, this, &QMGSController::requestPageFlip);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             m_prevButton, m_nextButton, m_pageTextButton, m_pageFlipButton})
        new PressOnReturn(*button);
    links->addStretch();
    links->addWidget(m_pageTextButton);
    links->addStretch();
    links->addWidget(m_pageFlipButton);
    column->addLayout(links);

    auto* dots = new QHBoxLayout;
    dots->setSpacing(kDotMargin);
    dots->addStretch();
    for (int page = 0; page < pageCount(); ++page) {
        auto* dot = new QPushButton;
        dot->setFixedSize(kDotSize, kDotSize);
        dot->setStyleSheet(kDotStyle);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setAccessibleName(qLocalString("Go to page"));
        connect(dot, &QPushButton::clicked, this, [this, page] { clickedPage(page); });
        dots->addWidget(dot);
        m_pcbArray.push_back(dot);
    }
    dots->addStretch();
    column->addLayout(dots);
    column->addStretch();
    setCentralWidget(background);
    m_pcbArray[m_currPageNum]->setEnabled(false);
    enablePageButtons(m_currPageNum);
    m_pageFlipButton->setEnabled(false);
    m_pageTextButton->hide();
}

void QMGSController::userActed()
{
    m_displayMode = kNormal;
    resetIdleTimer();
}

void QMGSController::goToPrevPage()
{
    userActed();
    if (m_isUpdating && !kQueuedPagesEnabled)
        return;
    if (m_destPageNum > 0) {
        --m_destPageNum;
        goToDestPage();
    }
}

void QMGSController::goToNextPage()
{
    userActed();
    if (m_isUpdating && !kQueuedPagesEnabled)
        return;
    if (m_destPageNum < pageCount() - 1) {
        ++m_destPageNum;
        goToDestPage();
    }
}

void QMGSController::clickedPage(int page)
{
    userActed();
    if (m_isUpdating && !kQueuedPagesEnabled)
        return;
    m_destPageNum = std::clamp(page, 0, pageCount() - 1);
    goToDestPage();
}

// A request made while an animation runs waits for its end, which comes back here.
void QMGSController::goToDestPage()
{
    resetIdleTimer();
    if (m_isUpdating)
        return;
    if (m_isPageFlipped) {
        double seconds =
            std::max(kMinFlipDuration, kFlipDuration / std::max(std::abs(m_destPageNum - m_currPageNum), 1));
        if (m_displayMode == kKiosk)
            seconds /= 2;
        flipContent(seconds);
    } else if (m_currPageNum != m_destPageNum) {
        updatePageDisplay();
    }
}

void QMGSController::requestPageFlip()
{
    userActed();
    if (!isPageFlippable(m_currPageNum) || (m_isUpdating && !kQueuedFlipsEnabled))
        return;
    ++m_numFlipsRequested;
    if (!m_isUpdating)
        flipContent(kFlipDuration);
}

bool QMGSController::isPageFlippable(int page) const
{
    return page >= 0 && page < pageCount() && GuidePages()[page].back;
}

void QMGSController::openTextLink()
{
    userActed();
    const GuideLink& link = GuidePages()[m_currPageNum].link;
    switch (link.kind) {
    case GuideLink::Kind::PreferencesPanel:
        if (auto* preferences = Providers::application().find<PreferencesFeature>())
            preferences->showPreferences(link.panel);
        break;
    case GuideLink::Kind::WebPage: QMURL::LaunchURL(wLocalString(link.address)); break;
    }
}

GuideSide QMGSController::side(int page, bool back) const
{
    return GuidePageSide(back ? GuidePages()[page].back : GuidePages()[page].front);
}

void QMGSController::updatePageDisplay()
{
    if (m_destPageNum == m_currPageNum)
        return;
    m_isUpdating = true;
    m_numFlipsRequested = 0;
    const bool forward = m_destPageNum > m_currPageNum;
    const int distance = std::abs(m_destPageNum - m_currPageNum);
    m_prevPageNum = m_currPageNum;
    m_currPageNum += forward ? 1 : -1;
    m_isPageFlipped = false;

    m_pcbArray[m_prevPageNum]->setEnabled(true);
    m_pcbArray[m_currPageNum]->setEnabled(false);

    const QPixmap from = m_pageView->shownPicture();
    const QPixmap to = m_pageView->turnTo(side(m_currPageNum, false));
    // A slide of more than one page goes on to the next as this one ends.
    if (m_destPageNum != m_currPageNum)
        m_pageView->prepare(side(m_currPageNum + (forward ? 1 : -1), false));

    const GuidePage& page = GuidePages()[m_currPageNum];
    m_pageTextButton->setText(qLocalString(page.link.title));
    m_pageTextButton->setToolTip(qLocalString(page.link.description));
    // A web page without a real address has no link.
    m_pageTextButton->setVisible(page.link.kind != GuideLink::Kind::WebPage ||
                                 QMURL::HasRealHost(wLocalString(page.link.address)));
    const bool flippable = isPageFlippable(m_currPageNum);
    m_pageFlipButton->setEnabled(flippable);
    m_pageFlipButton->setToolTip(flippable ? qLocalString(page.flipDescription) : QString());
    m_pageView->setToolTip(m_pageFlipButton->toolTip());
    m_pageView->setCursor(flippable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    enablePageButtons(m_currPageNum);

    animate(Step::PageTransition,
            forward ? GuidePageArea::Motion::SlideForward : GuidePageArea::Motion::SlideBack, from, to,
            std::max(kMinDuration, kTransitionDuration / distance));
}

void QMGSController::flipContent(double seconds)
{
    resetIdleTimer();
    if (!isPageFlippable(m_currPageNum)) {
        m_isPageFlipped = false;
        m_numFlipsRequested = 0;
        return;
    }
    m_isUpdating = true;
    const QPixmap from = m_pageView->shownPicture();
    const QPixmap to = m_pageView->turnTo(side(m_currPageNum, !m_isPageFlipped));
    animate(Step::Flip, GuidePageArea::Motion::Flip, from, to, seconds);
}

void QMGSController::animate(Step step, GuidePageArea::Motion motion, QPixmap from, QPixmap to,
                             double seconds)
{
    m_pageView->beginMotion(motion, std::move(from), std::move(to));
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    animation->setEasingCurve(step == Step::PageTransition ? QEasingCurve::OutCubic
                                                           : QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, m_pageView,
            [this](const QVariant& value) { m_pageView->setProgress(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, step] { animationDidStop(step, true); });
    m_running = animation;
    m_runningStep = step;
    m_clock->play(animation);
}

void QMGSController::animationDidStop(Step step, bool finished)
{
    m_running = nullptr;
    m_pageView->endMotion();
    // The page shows its other side from the start of the turn.
    if (step == Step::Flip)
        m_isPageFlipped = !m_isPageFlipped;
    if (!isVisible()) {
        m_isUpdating = false;
        return;
    }
    if (step == Step::Flip && finished && kQueuedFlipsEnabled)
        m_numFlipsRequested = std::max(m_numFlipsRequested - 1, 0);
    if (!finished)
        return;
    m_isUpdating = false;
    if (m_destPageNum != m_currPageNum) {
        goToDestPage();
    } else if (kQueuedFlipsEnabled && m_numFlipsRequested >= 1) {
        flipContent(std::max(kMinFlipDuration, kFlipDuration / m_numFlipsRequested));
    } else {
        m_pageView->rest();
    }
}

void QMGSController::enablePageButtons(int page)
{
    m_prevButton->setVisible(page != 0);
    m_prevButton->setEnabled(page != 0);
    m_nextButton->setVisible(page != pageCount() - 1);
    m_nextButton->setEnabled(page != pageCount() - 1);
}

void QMGSController::resetIdleTimer()
{
    m_clock->arm(m_displayMode == kKiosk ? kKioskIdleTime : kNormalIdleTime, [this] { idleTimerExceeded(); });
}

void QMGSController::idleTimerExceeded()
{
    m_displayMode = kKiosk;
    if (kKioskModeFlipEnabled && isPageFlippable(m_currPageNum) && !m_isPageFlipped) {
        flipContent(kFlipDuration / 2);
    } else {
        m_destPageNum = m_currPageNum + 1 < pageCount() ? m_currPageNum + 1 : 0;
        goToDestPage();
    }
}

void QMGSController::closeEvent(QCloseEvent* event)
{
    AppWindow::closeEvent(event);
    if (event->isAccepted())
        closedGSWindow();
}

// A display without a window manager lets a window be made smaller than its least, where the page would be
// cut and the arrows lie over it: the window goes back to its least, once, so as not to fight one that
// insists.
void QMGSController::resizeEvent(QResizeEvent* event)
{
    AppWindow::resizeEvent(event);
    const QSize least = minimumSize();
    const bool under = width() < least.width() || height() < least.height();
    if (under && !m_keepingLeastSize) {
        m_keepingLeastSize = true;
        QTimer::singleShot(0, this, [this] { resize(size().expandedTo(minimumSize())); });
    } else if (!under) {
        m_keepingLeastSize = false;
    }
}

void QMGSController::closedGSWindow()
{
    m_clock->disarm();
    if (m_running) {
        const Step step = m_runningStep;
        m_running->stop();
        m_running->deleteLater();
        hide();
        animationDidStop(step, false);
    }
}
