#pragma once

#include "services/IProgress.h"

#include <functional>

// Asks `goOn` at each step, and `check`, when given, whenever the window is to be served between them.
class ScriptedProgress : public CBaseObject<OVServices::IProgress> {
public:
    explicit ScriptedProgress(std::function<bool(int)> goOn, std::function<bool()> check = {})
        : m_goOn(std::move(goOn)), m_check(std::move(check))
    {
    }

    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return true; }
    bool UpdateProgress(int value) override { return m_goOn(value); }
    bool CheckProgress() override { return !m_check || m_check(); }
    bool IsIndeterminate() const override { return false; }

private:
    std::function<bool(int)> m_goOn;
    std::function<bool()> m_check;
};
