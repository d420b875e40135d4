#pragma once

#include "widgets/commands/CommandRouter.h"

#include <chrono>

class ProgressDialog;

// The progress of one long operation on the main thread. Its window appears only once the operation has
// taken 2 s or looks as if it will. Reports let events through, but no user input until that window is up to
// take it, and no command runs between begin and end. The application's Quit pressed in the window cancels
// the work as Cancel would and quits once the work has ended, unless the user answers Cancel's question by
// going on, which keeps the program running too; the work of the event loop isn't cancelled: the quit,
// which then runs between its reports, stops it as it would without the window.
class QMProgressWindowController {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // While one lives, the windows of work that begins show once it has taken `delay` or looks as if it will,
    // rather than 2 s: for a test that reads them, whatever the machine's speed.
    class ShowDelay {
    public:
        explicit ShowDelay(std::chrono::milliseconds delay);
        ~ShowDelay();
        ShowDelay(const ShowDelay&) = delete;
        ShowDelay& operator=(const ShowDelay&) = delete;

    private:
        std::chrono::milliseconds m_before;
    };

    // Equal bounds give an indeterminate bar.
    explicit QMProgressWindowController(QString prompt, int minimum = 0, int maximum = 0,
                                        Clock clock = std::chrono::steady_clock::now);
    ~QMProgressWindowController();

    void setPrompt(const QString& prompt);
    // Also puts the bar back to its start.
    void setRange(int minimum, int maximum);
    bool isIndeterminate() const { return m_minimum == m_maximum; }

    void beginProgress();
    void beginProgressNoCancel();
    void endProgress();
    // For work that can be undone: Cancel asks no question, and the window shows this prompt from then on.
    void setCancelsAtOnce(const QString& prompt) { m_cancellingPrompt = prompt; }
    // For work that the event loop runs a slice at a time, reporting from its slices, such as a sync:
    // commands are held back only while a report serves events. Between reports Quit can run, and stops the
    // work.
    void holdCommandsOnlyInReports();
    // Whether the modal window in front shows the progress of such work.
    static bool IsWorkOfTheEventLoopInFront();

    // These are cheap enough to call for each record. False once the user has cancelled.
    bool updateProgress(int value);
    bool incrementProgress() { return updateProgress(m_value + 1); }
    bool checkProgress();

private:
    bool isDue(TimePoint now) const;
    void autoShowWindow(TimePoint now);
    void processEvents();
    void refreshWindow();
    void cancelHit();
    void quitHit();

    Clock m_clock;
    QString m_prompt;
    std::optional<QString> m_cancellingPrompt;
    int m_minimum;
    int m_maximum;
    int m_value;
    int m_shownValue;
    std::chrono::milliseconds m_showDelay;
    TimePoint m_start;
    TimePoint m_lastRedraw;
    TimePoint m_lastEvents;
    bool m_cancellable = true;
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_holdsOnlyInReports = false;
    std::optional<CommandRouter::HoldBack> m_holdBack;
    QPointer<ProgressDialog> m_window;
};
