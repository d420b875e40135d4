/*
 * Answers each HTTP request with whatever the handler returns for it. A new connection's readyRead
 * leads to serve(), which waits for a whole request, records it in requests, calls the handler and
 * writes the reply at once or after its delay. All of it runs from Qt's signals, so the thread
 * must be processing events.
 */
#include "support/web/LoopbackHttpServer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

QString LoopbackHttpServer::Request::argument(const QString& name) const
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const QHostAddress& host)
    : m_handler(std::move(handler))
{
    // With no port given, the system picks a free one, which origin() reads back.
    m_server.listen(host);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        QTcpSocket* socket = m_server.nextPendingConnection();
        QObject::connect(socket, &QIODevice::readyRead, [this, socket] { serve(*socket); });
    });
}

std::string LoopbackHttpServer::address(std::string_view path) const
{
    return origin().toStdString().append(path);
}

QString LoopbackHttpServer::origin() const
{
    return "http://" + m_server.serverAddress().toString() + ':' + QString::number(m_server.serverPort());
}

void LoopbackHttpServer::serve(QTcpSocket& socket)
{
    // Peeking leaves a partial request in the socket, so the next readyRead looks at it again from
    // its start.
    const QByteArray arrived = socket.peek(socket.bytesAvailable());
    const qsizetype headEnd = arrived.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = arrived.left(headEnd + 4);
    static const QRegularExpression length("\r\ncontent-length:\\s*(\\d+)",
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = length.match(QString::fromLatin1(head));
    // Without a Content-Length the body counts as empty.
    const qsizetype bodyLength = match.hasMatch() ? match.captured(1).toLongLong() : 0;
    if (arrived.size() < head.size() + bodyLength)
        return;
    socket.read(head.size());
    const QByteArray body = socket.read(bodyLength);
    requests.push_back({QUrl::fromEncoded(head.split(' ').value(1)), head, body});
    const Reply reply = m_handler(requests.back());
    if (reply.status.isEmpty())
        return;
    const auto send = [this, &socket, reply] {
        --open;
        socket.write("HTTP/1.1 " + reply.status + "\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
        socket.disconnectFromHost();
    };
    mostOpen = std::max(mostOpen, ++open);
    // The timer outlives this call, so send holds its own copy of the reply; with the socket as
    // context, it never fires once that is destroyed.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, &socket, send);
    else
        send();
}
