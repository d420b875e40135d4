#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Shows failures once the code that met them has unwound and the event loop runs again. Until then a
// caller that deals with a failure itself can withdraw the report. Main thread only.
class FailureReporter {
    struct Report {
        int code;
        std::wstring message;
        std::uint64_t number = 0; // Which report this was, counting from the first.
        bool sameAs(const Report& other) const { return code == other.code && message == other.message; }
    };

public:
    static FailureReporter& shared();

    // Reports that say the same are shown once.
    void reportFailure(int code, std::wstring message);
    // These two withdraw only what was reported since the event loop last ran, as the caller's own report
    // is: one from before, such as what waits for a script's next command, is another's.
    // Withdraws the latest report.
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
    // Withdraws every report, code or notice, that was raised while held: what was raised before the hold
    // began is the user's. Their texts, in order, once each.
    std::vector<std::wstring> takeReports();
    // Until then what is reported waits, for a caller that will take it, rather than being shown; what
    // still waits then is shown. A time past ends the hold.
    void holdUntil(std::chrono::steady_clock::time_point until);
    // Shows what is queued without waiting for the event loop, or for a hold.
    void handleReport();
    // While an alert of its reports is up.
    bool isShowing() const { return m_showing; }
    // What the user has yet to read, for a quit that won't wait for it: the text of the alert that is up,
    // then the reports that wait, in the order that they would be shown, once each. Those are withdrawn.
    std::vector<std::wstring> takeUnread();

    // While it lives, what was reported before waits apart, as behind an alert that shows a report: what is
    // reported meanwhile is shown, taken and withdrawn as though nothing else had been, and what is left of
    // it then waits behind what was set apart.
    class SetAside {
    public:
        SetAside();
        ~SetAside();
        SetAside(const SetAside&) = delete;
        SetAside& operator=(const SetAside&) = delete;

    private:
        std::deque<Report> m_reports;
        bool m_showing;
    };

private:
    void schedule();
    bool holding() const { return std::chrono::steady_clock::now() < m_heldUntil; }
    // Whether the caller that raised it may still withdraw it.
    bool unsettled(const Report& report) const { return report.number >= m_settled; }

    std::deque<Report> m_reports;
    std::uint64_t m_raised = 0;
    std::uint64_t m_settled = 0; // The reports raised before the event loop last ran are settled.
    bool m_settling = false;
    std::uint64_t m_heldFrom = 0; // The first report of the hold.
    std::chrono::steady_clock::time_point m_heldUntil;
    std::uint64_t m_turn = 0; // Of the timer that shows the reports: an earlier one is overtaken.
    bool m_scheduled = false;
    bool m_showing = false;
    std::wstring m_shown; // What the innermost alert of the reports tells, while it is up.
};
