#pragma once

#include "services/IProgress.h"

#include <cstddef>

namespace Engine {

// The application's progress window, or a silent stand-in when there is no application.
CBasePtr<OVServices::IProgress> CreateProgress();

// Shows an operation's progress for as long as it lives. The caller's object may be null.
class ProgressScope {
public:
    // A total of 0 asks for an indeterminate bar. `promptKey` is a key of the string table.
    ProgressScope(OVServices::IProgress* progress, std::size_t total, std::string_view promptKey);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Cheap enough to call for each record. Throws Status::Cancelled when the user has cancelled.
    void step(std::size_t count = 1);

private:
    OVServices::IProgress* m_progress;
    // How many steps make one of the bar's, which counts in int.
    std::size_t m_unit;
    std::size_t m_stride;
    std::size_t m_done = 0;
    std::size_t m_nextReport = 0;
};

} // namespace Engine
