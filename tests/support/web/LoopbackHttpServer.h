#pragma once

#include <QTcpServer>
#include <QUrl>

#include <functional>

// A web server on this machine that answers GET and POST requests while the test serves events. Each of the
// loopback addresses 127.0.0.N is a host of its own, for tests that tell hosts apart.
class LoopbackHttpServer {
public:
    struct Request {
        QUrl url;
        QByteArray head;
        QByteArray body; // Of a POST.

        QString argument(const QString& name) const;
    };

    struct Reply {
        QByteArray body;
        QByteArray status = "200 OK"; // Further header lines may follow it. Empty for no answer at all.
        int delayMs = 0;              // How long the answer takes.
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(Handler handler,
                                const QHostAddress& host = QHostAddress(QHostAddress::LocalHost));

    std::string address(std::string_view path) const;
    // Its scheme, host and port.
    QString origin() const;

    std::vector<Request> requests;
    // Requests asked and not yet answered: now, and the most at any time.
    int open = 0;
    int mostOpen = 0;

private:
    void serve(QTcpSocket& socket);

    Handler m_handler;
    QTcpServer m_server;
};
