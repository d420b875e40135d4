#pragma once

#include "engine/import/filter/YazLibrary.h"
#include "engine/remote/protocols/Session.h"

namespace Engine {

// The protocol of library catalogues, through YAZ, which is loaded as the first session connects.
class Z3950Session final : public Session {
public:
    using Session::Session;
    ~Z3950Session() override;

    std::string write(const RemoteQuery& query) const override;
    Hits search(const std::string& query) override;

    // A record as YAZ hands it out, in the form that the connection's filter reads.
    static std::string RecordText(std::string_view raw, const ServerSettings& settings);

private:
    Records present(int first, int count) override;
    // False when the server has hung up, as many do after some idle minutes.
    static bool isAnswered(const std::function<void()>& request);
    // Connects and sends the search.
    void startAfresh();
    void sendSearch();
    void disconnect();
    void connect();
    void throwIfFailed() const;

    std::string m_query;
    std::unique_ptr<YazLibrary::Connection> m_connection;
    // When the request under way was asked.
    std::chrono::steady_clock::time_point m_asked;
};

} // namespace Engine
