#pragma once

#include "addin/messages/InkMessageBox.h"

// The add-in's one progress meter. Without a Meter, and in a run without a user, reports do nothing.
class WTProgress {
public:
    // While any lives there is a meter, whose window shows once the work turns out to take long.
    class Meter {
    public:
        Meter();
        ~Meter();
        Meter(const Meter&) = delete;
        Meter& operator=(const Meter&) = delete;
    };

    // Takes the meter away for a question to the user.
    class Hidden {
    public:
        Hidden();
        ~Hidden();
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;
    };

    // A wait for an answer that may never come, within work or as the whole of it: the meter shows the
    // message meanwhile, and the phase that went before comes back when the wait ends.
    class Waiting {
    public:
        explicit Waiting(const std::wstring& message);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

        // Lets events through. False once the user has cancelled.
        bool serve() const;

    private:
        Meter m_meter;
    };

    // True while work goes on that lets events through between its steps.
    static bool IsEnabled();

    // A phase whose steps fill the bar between two percentages. Without steps the bar is indeterminate.
    static void Begin(const std::wstring& message, std::size_t steps = 0, int low = 0, int high = 100);
    // Lets events through. Throws CUserException once the user has cancelled.
    static void Step();
    // Lets events through inside a step, which a cancel doesn't cut short: the next Step throws.
    static void Serve();
};
