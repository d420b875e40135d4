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
    m_reports.push_back({code, std::move(message)});
    if (std::exchange(m_scheduled, true))
        return;
    QTimer::singleShot(0, [this] {
        m_scheduled = false;
        handleReport();
    });
}

void FailureReporter::clearLastError()
{
    if (!m_reports.empty())
        m_reports.pop_back();
}

void FailureReporter::clearError(int code)
{
    if (const auto found = std::ranges::find(m_reports, code, &Report::code); found != m_reports.end())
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

void FailureReporter::handleReport()
{
    // An alert runs the event loop; what is reported meanwhile waits its turn in this loop.
    if (m_showing)
        return;
    const QScopedValueRollback showing(m_showing, true);
    while (!m_reports.empty()) {
        const Report report = m_reports.back();
        m_reports.pop_back();
        PresentError(report.message);
        std::erase(m_reports, report);
    }
}
