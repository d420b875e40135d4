/*
 * Provides two small servers driven by the test's event loop: a proxy that demands Basic
 * credentials and a server that sends only the start of a reply. In the proxy, serve() gathers
 * bytes until a request's head is complete, then either answers 407 or opens an upstream socket
 * and relays bytes both ways. The public counters let a test see which path its requests took.
 */
#include "support/sync/TestProxy.h"

#include "web/SitePrefs.h"

#include "platform/settings/Keychain.h"

#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QUrl>

namespace {

// The request's head, once it is all there.
bool HasHead(const QByteArray& bytes)
{
    return bytes.contains("\r\n\r\n");
}

// Compares names without regard to case. Trimming also removes the carriage return that splitting
// at line feeds leaves behind. A header that is absent gives an empty value.
QByteArray HeaderOf(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ":"))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

TestProxy::TestProxy(QByteArray user, QByteArray password) : m_credentials((user + ":" + password).toBase64())
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection())
            serve(client);
    });
}

TestProxy::~TestProxy()
{
    // Without useAsSystemProxy() nothing outside this object was changed, so there is nothing to
    // undo.
    if (!m_systemProxy)
        return;
    qunsetenv("http_proxy");
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    CProxyPrefs kept;
    // The stored address and user identify the keychain entry, so it is removed before both are
    // cleared below.
    if (!kept.user().empty())
        (void)Platform::Keychain::remove(QString::fromStdWString(kept.address()),
                                         QString::fromStdWString(kept.user()));
    kept.setRemember(false);
    kept.setUser(L"");
    kept.setAddress(L"");
}

void TestProxy::useAsSystemProxy()
{
    m_systemProxy = true;
    qputenv("http_proxy", QString("http://127.0.0.1:%1").arg(port()).toUtf8());
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void TestProxy::serve(QTcpSocket* client)
{
    // A head may arrive in several pieces, so bytes gather here across signals. The buffer lives
    // until the client disconnects.
    auto* received = new QByteArray;
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, received] {
        delete received;
        client->deleteLater();
    });
    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, received] {
        // Once the request goes on, the upstream's own handler takes what follows.
        if (client->property("upstream").isValid())
            return;
        received->append(client->readAll());
        if (!HasHead(*received))
            return;
        const QByteArray head = received->left(received->indexOf("\r\n\r\n") + 4);
        // A refused connection is closed, so the client's next try comes on a new one with its own
        // buffer.
        if (HeaderOf(head, "Proxy-Authorization") != "Basic " + m_credentials) {
            ++refused;
            client->write(
                "HTTP/1.1 407 Proxy Authentication Required\r\n"
                "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        ++passed;
        // A request to a proxy names an absolute URL, while the server expects just the path and
        // query: a target with path /a and query b=1 goes on as /a?b=1. The other headers, and any
        // body bytes already received, follow unchanged.
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        const QUrl target(QString::fromUtf8(words.value(1)));
        QByteArray forwarded = words.value(0) + " " +
                               target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " " +
                               words.value(2) + received->mid(head.indexOf("\r\n"));
        received->clear();
        // A child of the client socket, so it is deleted together with it.
        auto* upstream = new QTcpSocket(client);
        client->setProperty("upstream", true);
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::readyRead, upstream,
                         [client, upstream] { upstream->write(client->readAll()); });
        upstream->connectToHost(target.host(), static_cast<quint16>(target.port()));
        // The socket buffers what is written while it is still connecting, so no wait is needed.
        upstream->write(forwarded);
    });
}

StallingServer::StallingServer(Mode mode) : m_mode(mode)
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                const QByteArray bytes = client->readAll();
                // Later pieces of a request's body do not begin with POST, so they are neither
                // counted nor answered.
                if (!bytes.startsWith("POST"))
                    return;
                ++requests;
                // Promises 4000 bytes and sends far fewer, so the client goes on waiting. Drop
                // then closes the connection, while Stall leaves it open.
                client->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4000\r\n\r\n"
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><fn rc=\"OK\"><map>");
                if (m_mode == Mode::Drop)
                    client->disconnectFromHost();
            });
        }
    });
}

std::string StallingServer::address() const
{
    return "http://127.0.0.1:" + std::to_string(port()) + "/qmwservices/xrpc";
}
