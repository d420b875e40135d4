#pragma once

#include "services/IProgress.h"

#include <cstddef>
#include <functional>
#include <future>
#include <string>

namespace Engine {

// The application's progress window, or a silent stand-in when there is no application.
CBasePtr<OVServices::IProgress> CreateProgress();
// The same for work that a cancel leaves as it found it: Cancel asks nothing.
CBasePtr<OVServices::IProgress> CreateUndoableProgress();

// Lets the window answer between pieces of work that don't advance the bar. Throws Status::Cancelled when the
// user has cancelled. The progress may be null.
void ServeWindow(OVServices::IProgress* progress);

// What a caller that serves the window while it waits does when the user cancels.
enum class OnCancel {
    Throw,  // Throws Status::Cancelled at once, leaving the work to end without it.
    WaitOn, // Waits for the end all the same.
};

// Waits for `end` while the caller serves the window through the progress, as its reports would: false when
// the user cancelled meanwhile. The progress may be null.
bool ServeUntil(OVServices::IProgress* progress, const std::future<void>& end, OnCancel onCancel);
bool ServeUntil(OVServices::IProgress* progress, const std::shared_future<void>& end, OnCancel onCancel);

// Shows an operation's progress for as long as it lives. The caller's object may be null.
class ProgressScope {
public:
    // A total of 0 asks for an indeterminate bar. `promptKey` is a key of the string table.
    ProgressScope(OVServices::IProgress* progress, std::size_t total, std::string_view promptKey);
    // For a piece of the operation that `whole` shows: its steps serve the window and hear of a cancel, and
    // leave the bar alone.
    ProgressScope(const ProgressScope& whole, std::size_t total);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Cheap enough to call for each record. Throws Status::Cancelled when the user has cancelled.
    void step(std::size_t count = 1);
    // As ServeWindow, for a wait that doesn't advance the bar.
    void serve() const { ServeWindow(m_progress); }
    // From here on the operation can't be undone, nor so cancelled: the window offers no Cancel, and its bar
    // only shows that the work goes on. For a piece, the whole's owner says so.
    void pastUndoing() const;
    // As ServeUntil, throwing Status::Cancelled at once when the user cancels.
    void serveUntil(const std::future<void>& end) const
    {
        (void)ServeUntil(m_progress, end, OnCancel::Throw);
    }

private:
    OVServices::IProgress* m_progress;
    std::string m_prompt;
    // How many steps make one of the bar's, which counts in int.
    std::size_t m_unit;
    std::size_t m_stride;
    std::size_t m_done = 0;
    std::size_t m_nextReport = 0;
    bool m_isPiece = false;
};

// Runs `work` on a thread of the pool while the caller serves the window through the progress, as its reports
// would; without one, runs it here. Ends with the work, passing on what it threw: false when the user
// cancelled meanwhile. The work must touch nothing that the window's events may touch meanwhile.
[[nodiscard]] bool ServeWhile(OVServices::IProgress* progress, const std::function<void()>& work);

} // namespace Engine
