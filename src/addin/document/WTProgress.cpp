/*
 * Runs one progress window for all nested pieces of work. Scope objects raise and lower two global
 * counts, and followCounts opens or closes the window to match. The current phase is kept apart
 * from the window, so steps count on while it is hidden and it reopens with the right message and
 * range.
 */
#include "addin/document/WTProgress.h"

#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/progress/QMProgressWindowController.h"

namespace {

constexpr int kFullBar = 100;

struct Phase {
    QString message;
    std::size_t steps = 0, done = 0;
    int low = 0, high = kFullBar;

    int percent() const
    {
        // With low 20, high 60 and 5 of 10 steps done this gives 20 + 40 * 5 / 10 = 40. Surplus
        // steps stop at high.
        return steps ? low + static_cast<int>((high - low) * std::min(done, steps) / steps) : 0;
    }
};

int g_meterCount = 0;
int g_hiddenCount = 0;
Phase g_phase;
std::vector<Phase> g_interrupted; // By waits, the innermost last.
std::unique_ptr<QMProgressWindowController> g_window;
Word::Cursor g_cursorBefore = Word::Cursor::Normal;

void showPhase()
{
    if (!g_window)
        return;
    g_window->setPrompt(g_phase.message);
    // A range from 0 to 0 makes the bar indeterminate.
    g_window->setRange(0, g_phase.steps ? kFullBar : 0);
}

void followCounts()
{
    const bool wanted = g_meterCount > 0 && g_hiddenCount == 0 && gWordApp && gWordApp->IsUserPresent();
    // Nested scopes mostly change nothing here, so the saved cursor isn't overwritten by the wait
    // cursor.
    if (wanted == (g_window != nullptr))
        return;
    g_window = wanted ? std::make_unique<QMProgressWindowController>(QString()) : nullptr;
    if (g_window) {
        g_window->setCancelsAtOnce(qLocalString("Cancelling…"));
        g_window->beginProgress();
    }
    showPhase();
    if (!gWordApp)
        return;
    // A command's own wait cursor stays when the meter goes.
    if (wanted)
        g_cursorBefore = gWordApp->Cursor();
    gWordApp->SetCursor(wanted ? Word::Cursor::Wait : g_cursorBefore);
}

} // namespace

WTProgress::Meter::Meter()
{
    // The outermost meter starts afresh, while inner ones go on with the phase under way.
    if (g_meterCount++ == 0)
        g_phase = {};
    followCounts();
}

WTProgress::Meter::~Meter()
{
    --g_meterCount;
    followCounts();
}

WTProgress::Hidden::Hidden()
{
    ++g_hiddenCount;
    followCounts();
}

WTProgress::Hidden::~Hidden()
{
    --g_hiddenCount;
    followCounts();
}

WTProgress::Waiting::Waiting(const std::wstring& message)
{
    // m_meter is built before this body and destroyed after the destructor's, so the phase is
    // saved and restored while the meter still counts.
    g_interrupted.push_back(g_phase);
    Begin(message);
}

WTProgress::Waiting::~Waiting()
{
    g_phase = g_interrupted.back();
    g_interrupted.pop_back();
    showPhase();
}

bool WTProgress::Waiting::serve() const
{
    return !g_window || g_window->updateProgress(g_phase.percent());
}

bool WTProgress::IsEnabled()
{
    return g_meterCount > 0;
}

void WTProgress::Begin(const std::wstring& message, std::size_t steps, int low, int high)
{
    g_phase = {ToQString(message), steps, 0, low, high};
    showPhase();
}

void WTProgress::Serve()
{
    if (g_window)
        g_window->updateProgress(g_phase.percent());
}

void WTProgress::Step()
{
    ++g_phase.done;
    if (g_window && !g_window->updateProgress(g_phase.percent()))
        throw CUserException();
}
