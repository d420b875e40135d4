#pragma once

#include <QByteArray>
#include <QTcpServer>

// An HTTP proxy on 127.0.0.1 that answers 407 until it is asked with its user and password, and then passes
// the request on to the server it names and the reply back. Served while the test serves events.
class TestProxy {
public:
    TestProxy(QByteArray user, QByteArray password);

    quint16 port() const { return m_server.serverPort(); }
    // Makes it the system's proxy of this process.
    void useAsSystemProxy() const;

    int refused = 0;
    int passed = 0;

private:
    void serve(QTcpSocket* client);

    QByteArray m_credentials;
    QTcpServer m_server;
};

// A server on 127.0.0.1 that reads a request, begins its reply and then stalls, or drops the connection.
class StallingServer {
public:
    enum class Mode { Stall, Drop };

    explicit StallingServer(Mode mode);

    quint16 port() const { return m_server.serverPort(); }
    std::string address() const;
    int requests = 0;

private:
    Mode m_mode;
    QTcpServer m_server;
};
