#include "widgets/progress/QMProgressWindowController.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/progress/ProgressDialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds g_showDelay = 2s;
constexpr auto kRedrawInterval = 420ms;
// A frame: the window waits no longer than this and the work between two reports.
constexpr auto kEventInterval = 16ms;

// When the main thread's event loop last served events, by itself or in a report: the progress of work that
// follows other work, as a change of records follows the search for them, or a sort the change, serves them
// as soon as it reports after that, not only once the interval since its own beginning has passed.
QMProgressWindowController::TimePoint EventsServed()
{
    static QMProgressWindowController::TimePoint served = std::chrono::steady_clock::now();
    static const bool followed = [] {
        if (!qApp)
            return false;
        QObject::connect(QAbstractEventDispatcher::instance(qApp->thread()), &QAbstractEventDispatcher::awake,
                         [] { served = std::chrono::steady_clock::now(); });
        return true;
    }();
    return followed ? served : std::chrono::steady_clock::now();
}

} // namespace

QMProgressWindowController::ShowDelay::ShowDelay(std::chrono::milliseconds delay)
    : m_before(std::exchange(g_showDelay, delay))
{
}

QMProgressWindowController::ShowDelay::~ShowDelay()
{
    g_showDelay = m_before;
}

QMProgressWindowController::QMProgressWindowController(QString prompt, int minimum, int maximum, Clock clock)
    : m_clock(std::move(clock)),
      m_prompt(std::move(prompt)),
      m_minimum(minimum),
      m_maximum(maximum),
      m_value(minimum),
      m_shownValue(minimum),
      m_showDelay(g_showDelay),
      m_start(m_clock()),
      m_lastRedraw(m_start),
      m_lastEvents(std::min(m_start, EventsServed()))
{
}

QMProgressWindowController::~QMProgressWindowController()
{
    endProgress();
    delete m_window.data();
}

void QMProgressWindowController::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    refreshWindow();
}

void QMProgressWindowController::setRange(int minimum, int maximum)
{
    m_minimum = m_value = m_shownValue = minimum;
    m_maximum = maximum;
    refreshWindow();
}

void QMProgressWindowController::holdCommandsOnlyInReports()
{
    m_holdsOnlyInReports = true;
    m_holdBack.reset();
}

bool QMProgressWindowController::IsWorkOfTheEventLoopInFront()
{
    const auto* window = dynamic_cast<const ProgressDialog*>(QApplication::activeModalWidget());
    return window && window->isWorkOfTheEventLoop();
}

void QMProgressWindowController::beginProgress()
{
    m_lastRedraw = m_clock();
    if (!m_holdBack && !m_holdsOnlyInReports)
        m_holdBack.emplace();
}

void QMProgressWindowController::beginProgressNoCancel()
{
    m_cancellable = false;
    refreshWindow();
    beginProgress();
}

void QMProgressWindowController::endProgress()
{
    m_ended = true;
    m_holdBack.reset();
    if (m_window)
        m_window->hide();
    else
        QEventLoop().wakeUp(); // The input that was held back is due now.
}

bool QMProgressWindowController::updateProgress(int value)
{
    m_value = value;
    return checkProgress();
}

bool QMProgressWindowController::checkProgress()
{
    const TimePoint now = m_clock();
    // A window that is due shows at the report that finds it so, as the first does without a delay.
    if (m_ended || (now - m_lastEvents < kEventInterval && (m_window || !isDue(now))))
        return !m_cancelled;

    if (now - m_lastRedraw > kRedrawInterval) {
        m_lastRedraw = now;
        m_shownValue = m_value;
        refreshWindow();
    }
    autoShowWindow(now);
    processEvents();
    m_lastEvents = m_clock();
    return !m_cancelled;
}

bool QMProgressWindowController::isDue(TimePoint now) const
{
    const auto elapsed = now - m_start;
    if (elapsed > m_showDelay)
        return true;
    if (isIndeterminate() || m_shownValue <= m_minimum)
        return false;
    const double fraction = m_shownValue / (static_cast<double>(m_maximum) - m_minimum);
    return fraction > 0 && elapsed / fraction > m_showDelay;
}

void QMProgressWindowController::autoShowWindow(TimePoint now)
{
    if (m_window || !isDue(now))
        return;
    m_window = new ProgressDialog([this] { cancelHit(); }, [this] { quitHit(); });
    m_window->setWorkOfTheEventLoop(m_holdsOnlyInReports);
    refreshWindow();
    m_window->show();
}

void QMProgressWindowController::processEvents()
{
    // A command run from here would run inside the slice of work that reports, which it could wait for.
    std::optional<CommandRouter::HoldBack> reporting;
    if (m_holdsOnlyInReports)
        reporting.emplace();
    // With no modal window up, a click or a key could close the library that is being worked on.
    QCoreApplication::processEvents(m_window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void QMProgressWindowController::refreshWindow()
{
    if (!m_window)
        return;
    m_window->setPrompt(m_prompt);
    m_window->setProgress(m_minimum, m_maximum, m_shownValue);
    m_window->setCancellable(m_cancellable);
}

void QMProgressWindowController::cancelHit()
{
    if (!m_cancellable || m_cancelled)
        return;
    if (m_cancellingPrompt) {
        m_cancelled = true;
        return setPrompt(*m_cancellingPrompt);
    }
    m_cancelled =
        PresentAlert({.text = wLocalString("Are you sure you want to cancel this operation?") + L"\r\r" +
                              wLocalString("Some of the process has already occurred and cannot be undone."),
                      .buttons = {wLocalString("Yes"), wLocalString("No")},
                      .parent = m_window})
            .button == 0;
}

void QMProgressWindowController::quitHit()
{
    // Whoever answers the Cancel's question by going on keeps the program too.
    if (!m_holdsOnlyInReports && m_cancellable) {
        cancelHit();
        if (!m_cancelled)
            return;
    }
    CommandRouter& router = CommandRouter::shared();
    router.runOnceFree(router.quitCommand()->id);
}
