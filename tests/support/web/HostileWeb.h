#pragma once

#include "support/LoopbackProgram.h"

#include <string>

// The server of tests/support/web/hostile on a free port of 127.0.0.1, which answers as a broken or hostile
// one would without holding what it sends: sync replies too long as a whole, downloads whose attachment
// never ends or that nest too deep, files far longer than said or in chunks without end, and a file or a
// web service's answer that trickles; or a catalogue that trickles. A web service's description may point
// its calls at any of these.
class HostileWeb {
public:
    HostileWeb() { m_server.start({}); }
    // Not a web server: every connection trickles the start of a catalogue's answer, a byte every that many
    // milliseconds.
    struct Trickling {
        int everyMs;
    };
    explicit HostileWeb(Trickling trickling)
    {
        m_server.start({}, {"--trickle-every", QString::number(trickling.everyMs)});
    }
    // A web service whose description's endpoint is that path of this server, such as "/trickle?xml=1".
    // Where cut is not negative, the description breaks off after that many bytes.
    struct Endpoint {
        std::string path;
        long long cut = -1;
    };
    explicit HostileWeb(const Endpoint& endpoint)
    {
        m_server.start({}, {"--endpoint", QString::fromStdString(endpoint.path), "--cut-description",
                            QString::number(endpoint.cut)});
    }
    int port() const { return m_server.port(); }

    // The address of a path, with its arguments, such as "/values?count=8&bytes=1000".
    std::string address(const std::string& path) const { return m_server.address() + path; }
    std::vector<std::string> takeRequests() const { return m_server.takeRequests(); }

private:
    LoopbackProgram m_server{"hostile_web"};
};
