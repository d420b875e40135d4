#pragma once

#include "engine/remote/protocols/Session.h"

struct ZOOM_connection_p;
struct ZOOM_resultset_p;

namespace Engine {

// The protocol of library catalogues, through YAZ.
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
    // Until YAZ has done what it was asked to.
    void run();
    void throwIfFailed() const;

    std::string m_query;
    ZOOM_connection_p* m_connection = nullptr;
    ZOOM_resultset_p* m_results = nullptr;
};

} // namespace Engine
