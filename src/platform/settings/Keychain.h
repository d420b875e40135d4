#pragma once

#include <QString>

#include <chrono>
#include <optional>

// Passwords, in the desktop's secret service. Where there is none they last as long as the process; they
// never reach our own files.
//
// The calls wait for the service, which may ask the user to unlock it. On the main thread other events than
// input are served meanwhile; from another thread they need the main thread to be serving events. A service
// that hasn't answered within two minutes counts as refusing, and so does every call until it answers.
namespace Platform::Keychain {

// None where none is kept, and where the service refuses or doesn't answer: then `refused`, if given, is set.
std::optional<QString> read(const QString& server, const QString& account, bool* refused = nullptr);
// Whether what is written outlasts the process, as it does where the desktop has a secret service.
bool persists();
// False when the service refuses.
[[nodiscard]] bool write(const QString& server, const QString& account, const QString& password);
[[nodiscard]] bool remove(const QString& server, const QString& account);

// While one lives, no call waits longer than that for the service: for a test, which must not wait minutes
// for a service that it made not to answer.
class LongestWait {
public:
    explicit LongestWait(std::chrono::milliseconds longest);
    ~LongestWait();
    LongestWait(const LongestWait&) = delete;
    LongestWait& operator=(const LongestWait&) = delete;

private:
    std::optional<std::chrono::milliseconds> m_before;
};

} // namespace Platform::Keychain
