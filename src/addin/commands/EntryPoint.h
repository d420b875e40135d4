#pragma once

#include "citation/IServer.h"

#include <functional>

// Runs a command with that server: only on an editable document, only when no other is running, and with
// its failure shown to the user.
void CallEntryPoint(WT::IServer::Factory factory, const std::function<void()>& body) noexcept;
// The same with the active server.
void CallEntryPoint(const std::function<void()>& body) noexcept;

bool IsCommandRunning();
