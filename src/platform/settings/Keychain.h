#pragma once

#include <QString>

#include <optional>

// Passwords, in the desktop's secret service. Where there is none they last as long as the process; they
// never reach our own files.
//
// The calls wait for the service, which may ask the user to unlock it. On the main thread other events than
// input are served meanwhile; from another thread they need the main thread to be serving events.
namespace Platform::Keychain {

std::optional<QString> read(const QString& server, const QString& account);
// Whether what is written outlasts the process, as it does where the desktop has a secret service.
bool persists();
// False when the service refuses.
[[nodiscard]] bool write(const QString& server, const QString& account, const QString& password);
[[nodiscard]] bool remove(const QString& server, const QString& account);

} // namespace Platform::Keychain
