#pragma once

#include <chrono>
#include <cstdint>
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
    // Where the reports raised from now on begin: a handler that tells its asker why it failed withdraws
    // what it raised since, and leaves what others had reported.
    std::uint64_t mark() const { return m_raised; }
    void clearErrorsSince(std::uint64_t mark);
    // Withdraws what was reported under no status's code, which fails no call: it tells the user of
    // something found on the way, as a damaged record. Their texts, in order.
    std::vector<std::wstring> takeNotices();
    // Withdraws every report, code or notice. Their texts, in order, once each.
    std::vector<std::wstring> takeReports();
    // Until then what is reported waits, for a caller that will take it, rather than being shown; what
    // still waits then is shown. A time past ends the hold.
    void holdUntil(std::chrono::steady_clock::time_point until);
    // Shows what is queued without waiting for the event loop, or for a hold.
    void handleReport();

private:
    struct Report {
        int code;
        std::wstring message;
        std::uint64_t number = 0; // Which report this was, counting from the first.
        bool sameAs(const Report& other) const { return code == other.code && message == other.message; }
    };

    void schedule();

    std::deque<Report> m_reports;
    std::uint64_t m_raised = 0;
    std::chrono::steady_clock::time_point m_heldUntil;
    std::uint64_t m_turn = 0; // Of the timer that shows the reports: an earlier one is overtaken.
    bool m_scheduled = false;
    bool m_showing = false;
};
