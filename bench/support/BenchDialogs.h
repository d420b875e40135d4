#pragma once

#include <chrono>

// Nobody sits at a benchmark to answer a modal dialog: one still open after `patience`, an alert that a
// failure was reported among them, is named with what it says and declined, and the benchmark fails, where
// it would wait without end. A benchmark works its own dialogs at once, and a progress window waits for its
// work. Bench installs it as the application starts.
namespace BenchDialogs {

void Watch(std::chrono::milliseconds patience);
// Whether one was declined.
bool AnyUnanswered();

} // namespace BenchDialogs
