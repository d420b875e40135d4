/*
 * Queues failures and shows them one at a time from a timer, so that an alert never opens inside
 * the code that raised it. Each report takes the next number from one rising counter, and
 * settling, marks and holds are all limits on that number. The queue stays in the order of
 * raising, while alerts take from its back, the latest first.
 */
#include "foundation/failure/FailureReporter.h"

#include "foundation/failure/Alert.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

FailureReporter& FailureReporter::shared()
{
    static FailureReporter reporter;
    return reporter;
}

void FailureReporter::reportFailure(int code, std::wstring message)
{
    m_reports.push_back({code, std::move(message), m_raised++});
    if (!m_scheduled)
        schedule();
    // The shown ones' timer waits for a hold; what settles the reports, for the event loop alone.
    if (!m_settling) {
        m_settling = true;
        QTimer::singleShot(0, [this] {
            m_settling = false;
            m_settled = m_raised;
        });
    }
}

void FailureReporter::schedule()
{
    using namespace std::chrono;
    m_scheduled = true;
    // Rounded up, so that a hold with 0.4 ms left waits 1 ms and not 0; a hold already past gives
    // 0, the next turn of the event loop.
    const auto wait = std::max(ceil<milliseconds>(m_heldUntil - steady_clock::now()), milliseconds(0));
    QTimer::singleShot(wait, [this, turn = ++m_turn] {
        // A timer already started isn't cancelled: when a hold is moved, turn 2 replaces turn 1,
        // which does nothing when it fires.
        if (turn != m_turn)
            return;
        m_scheduled = false;
        if (steady_clock::now() < m_heldUntil)
            schedule();
        else
            handleReport();
    });
}

void FailureReporter::holdUntil(std::chrono::steady_clock::time_point until)
{
    // Moving the end of a running hold keeps its start, so that takeReports still finds what was
    // raised before the move.
    if (!holding())
        m_heldFrom = m_raised;
    m_heldUntil = until;
    if (m_scheduled)
        schedule();
}

void FailureReporter::clearLastError()
{
    if (!m_reports.empty() && unsettled(m_reports.back()))
        m_reports.pop_back();
}

void FailureReporter::clearErrorsSince(std::uint64_t mark)
{
    std::erase_if(m_reports, [mark](const Report& report) { return report.number >= mark; });
}

void FailureReporter::clearError(int code)
{
    if (const auto found = std::ranges::find_if(
            m_reports, [&](const Report& report) { return report.code == code && unsettled(report); });
        found != m_reports.end())
        m_reports.erase(found);
}

std::vector<std::wstring> FailureReporter::takeNotices()
{
    std::vector<std::wstring> notices;
    for (const Report& report : m_reports) {
        if (report.code == 0 && std::ranges::find(notices, report.message) == notices.end())
            notices.push_back(report.message);
    }
    std::erase_if(m_reports, [](const Report& report) { return report.code == 0; });
    return notices;
}

std::vector<std::wstring> FailureReporter::takeReports()
{
    if (!holding())
        return {};
    const auto held = [this](const Report& report) { return report.number >= m_heldFrom; };
    std::vector<std::wstring> texts;
    for (const Report& report : m_reports) {
        if (held(report) && std::ranges::find(texts, report.message) == texts.end())
            texts.push_back(report.message);
    }
    std::erase_if(m_reports, held);
    return texts;
}

void FailureReporter::handleReport()
{
    // An alert runs the event loop; what is reported meanwhile waits its turn in this loop.
    if (m_showing)
        return;
    const QScopedValueRollback showing(m_showing, true);
    while (!m_reports.empty()) {
        // A copy, since the alert's event loop may change the queue.
        const Report report = m_reports.back();
        m_reports.pop_back();
        const QScopedValueRollback shown(m_shown, report.message);
        PresentError(report.message);
        // Also drops equals raised while the alert was up: A, B, A shows A, then B.
        std::erase_if(m_reports, [&](const Report& other) { return other.sameAs(report); });
    }
}

std::vector<std::wstring> FailureReporter::takeUnread()
{
    std::vector<std::wstring> texts;
    if (m_showing)
        texts.push_back(m_shown);
    for (auto report = m_reports.rbegin(); report != m_reports.rend(); ++report) {
        if (std::ranges::find(texts, report->message) == texts.end())
            texts.push_back(report->message);
    }
    m_reports.clear();
    return texts;
}

FailureReporter::SetAside::SetAside()
    : m_reports(std::exchange(shared().m_reports, {})), m_showing(std::exchange(shared().m_showing, false))
{
}

FailureReporter::SetAside::~SetAside()
{
    FailureReporter& reporter = shared();
    // Older reports go back in front, which keeps the numbers rising for clearLastError, which
    // looks only at the last.
    reporter.m_reports.insert(reporter.m_reports.begin(), m_reports.begin(), m_reports.end());
    reporter.m_showing = m_showing;
    // The timer may have fired while these were apart, and nothing else would show them.
    if (!reporter.m_reports.empty() && !reporter.m_scheduled)
        reporter.schedule();
}
