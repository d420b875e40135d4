#pragma once

#include "services/IProgress.h"

#include <string>

class QMProgressWindowController;

namespace Quillmark {

// Reports to a progress window, which it makes at the first begin and closes at the end or when it is
// released. A further begin reuses the window; an empty prompt then keeps the one before.
CBasePtr<OVServices::IProgress> CreateProgressCallback();

// The same for work that a cancel leaves as it found it, as a search, or a change that the engine undoes
// whole until it is stored (from then on it offers no Cancel): Cancel asks nothing, and the window says that
// the work is being cancelled until it ends.
CBasePtr<OVServices::IProgress> CreateUndoableProgress();

// The same for work that the user can't stop: its window offers no Cancel, and shows `prompt` whatever the
// work says of its steps.
CBasePtr<OVServices::IProgress> CreateProgressWithoutCancel(std::string prompt);

// For one step of the operation that `whole` shows, which must outlive it. The step leaves the prompt and the
// bar alone, but brings the window up when it takes long, and hears of a cancel.
CBasePtr<OVServices::IProgress> CreateStepProgress(QMProgressWindowController& whole);

} // namespace Quillmark
