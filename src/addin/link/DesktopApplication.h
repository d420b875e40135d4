#pragma once

#include <QString>

#include <memory>

namespace Platform {
class EventConnection;
}

// Finding, and if need be starting, the desktop application.

// Its program, beside the word processor's; empty when it isn't there.
QString GetAppURL();

// The one link to it; null when it isn't running.
std::shared_ptr<Platform::EventConnection> RunningServer();
inline bool IsServerRunning()
{
    return RunningServer() != nullptr;
}

// Never null. When `program` has to be started and can't be, the user is told and CUserException is thrown.
std::shared_ptr<Platform::EventConnection> EnsureServerIsRunning(const QString& program);
std::shared_ptr<Platform::EventConnection> EnsureServerIsRunning();
