#pragma once

#include <QByteArray>
#include <QTcpServer>

// An HTTP proxy on 127.0.0.1 that answers 407 until it is asked with its user and password, and then passes
// the request on to the server it names and the reply back. Served while the test serves events.
class TestProxy {
public:
    TestProxy(QByteArray user, QByteArray password);
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    quint16 port() const { return m_server.serverPort(); }
    // Makes it the system's proxy of this process until it goes, and with it the credentials that the user
    // let a call keep for it, so that the next test's proxy asks for them again.
    void useAsSystemProxy();

    int refused = 0;
    int passed = 0;

private:
    void serve(QTcpSocket* client);

    QByteArray m_credentials;
    QTcpServer m_server;
    bool m_systemProxy = false;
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
