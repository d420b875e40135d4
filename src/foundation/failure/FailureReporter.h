#pragma once

#include <deque>
#include <string>
#include <vector>

// Shows failures once the code that met them has unwound and the event loop runs again. Until then a
// caller that deals with a failure itself can withdraw the report. Main thread only.
class FailureReporter {
public:
    static FailureReporter& shared();

    // Reports that say the same are shown once.
    void reportFailure(int code, std::wstring message);
    void clearLastError();
    // Withdraws the oldest report with that code.
    void clearError(int code);
    void clearAllErrors() { m_reports.clear(); }
    // Withdraws what was reported under no status's code, which fails no call: it tells the user of
    // something found on the way, as a damaged record. Their texts, in order.
    std::vector<std::wstring> takeNotices();
    // Shows what is queued without waiting for the event loop.
    void handleReport();

private:
    struct Report {
        int code;
        std::wstring message;
        bool operator==(const Report&) const = default;
    };

    std::deque<Report> m_reports;
    bool m_scheduled = false;
    bool m_showing = false;
};
