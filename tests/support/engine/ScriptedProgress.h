#pragma once

#include "services/IProgress.h"

#include <functional>

// Asks `goOn` at each step.
class ScriptedProgress : public CBaseObject<OVServices::IProgress> {
public:
    explicit ScriptedProgress(std::function<bool(int)> goOn) : m_goOn(std::move(goOn)) {}

    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return true; }
    bool UpdateProgress(int value) override { return m_goOn(value); }
    bool CheckProgress() override { return true; }
    bool IsIndeterminate() const override { return false; }

private:
    std::function<bool(int)> m_goOn;
};
