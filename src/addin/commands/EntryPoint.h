#pragma once

#include "citation/IServer.h"

#include <functional>

// Runs a command with that server: only on an editable document, only when no other is running, and with
// its failure shown to the user.
void CallEntryPoint(WT::IServer::Factory factory, const std::function<void()>& body) noexcept;
// The same with the active server.
void CallEntryPoint(const std::function<void()>& body) noexcept;

bool IsCommandRunning();

// For work outside a command that serves the event loop at its checkpoints: while it lives, a command that
// comes is refused, as while another runs.
class HoldCommands {
public:
    HoldCommands();
    ~HoldCommands();
    HoldCommands(const HoldCommands&) = delete;
    HoldCommands& operator=(const HoldCommands&) = delete;

private:
    bool m_wasRunning;
};
