#pragma once

#include "services/IBase.h"
#include "services/IProgress.h"

#include <atomic>

namespace Engine {

// Tells a read aside that it is no longer wanted, at its next report.
class StopFlag final : public CBaseObject<OVServices::IProgress> {
public:
    explicit StopFlag(const std::atomic<bool>& stopped) : m_stopped(stopped) {}

    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return !m_stopped; }
    bool UpdateProgress(int) override { return !m_stopped; }
    bool CheckProgress() override { return !m_stopped; }
    bool IsIndeterminate() const override { return true; }

private:
    const std::atomic<bool>& m_stopped;
};

} // namespace Engine
