#pragma once

#include "engine/remote/SearchFields.h"
#include "engine/remote/ServerSettings.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace Engine {

// A conversation with one server in its protocol. `search` and `fetch` block, so they run on another thread,
// one at a time. They throw RemoteError.
class Session {
public:
    using Hits = Quillmark::IRemoteDatabase::Hits;
    // Texts that the connection's filter part can read, each with one record or more.
    using Records = std::vector<std::string>;

    // A host is spoken to in Z39.50. The end of a web address tells which service it is.
    static std::shared_ptr<Session> For(ServerSettings settings);

    explicit Session(ServerSettings settings) : m_settings(std::move(settings)) {}
    virtual ~Session() = default;

    virtual std::string write(const RemoteQuery& query) const = 0;
    virtual Hits search(const std::string& query) = 0;
    // Hits of the last search, counted from 0; at most blockSize() of them.
    Records fetch(int first, int count);
    int blockSize() const;

    // From any thread: what is running soon throws Cancelled.
    void abandon() { m_abandoned = true; }

protected:
    static constexpr std::chrono::milliseconds kPollInterval{50};

    // In one request.
    virtual Records present(int first, int count) = 0;

    const ServerSettings& settings() const { return m_settings; }
    // Call it while waiting. It throws when the session is abandoned, or the server has been silent too long,
    // or the request asked then has lasted the receive time-out of the web settings as a whole, however the
    // server trickles, where the time-out isn't none (0).
    void checkPatience(std::chrono::steady_clock::time_point lastHeard,
                       std::chrono::steady_clock::time_point asked) const;

private:
    const ServerSettings m_settings;
    std::atomic<bool> m_abandoned = false;
};

} // namespace Engine
