#pragma once

#include <QByteArrayView>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;

namespace QMURL {

class BodyExpansion;

// Fetches one web address into memory, in the background of the thread's event loop, and tells a sink what
// arrives. Only http and https are fetched, also on redirects, which the sink allows or refuses one by one.
// A reply is delivered whatever its status, so that an error page can still be read; the status comes with
// it. The cookies are those of SharedCookies.
//
// A fetch always ends with complete(), and only once, unless it is cancelled or destroyed first. Before that
// come begin() and any data, or, when no reply could be had, failed() and then begin() with status 0 and the
// address asked for.
class HttpGet : public QObject {
public:
    struct Head {
        qint64 expectedLength = -1; // Negative when the server didn't say.
        QString url;                // After the redirects followed.
        QString contentType;        // Without its parameters, in small letters.
        QString charset;            // In small letters; empty when none was given.
        QString fileName;           // As the reply suggests it.
        int status = 0;
    };

    class Sink {
    public:
        virtual void begin(const Head& head) = 0;
        virtual void receive(QByteArrayView bytes) = 0;
        // False keeps the redirect's own reply as the answer.
        virtual bool mayRedirect(const QString& url) = 0;
        virtual void failed(const QString& description) = 0;
        virtual void complete() = 0;

    protected:
        ~Sink() = default;
    };

    struct Options {
        QString userAgent = "Quillmark";
        qint64 maxBytes = qint64(256) << 20; // A longer reply fails, as its bytes arrive.
        int transferTimeoutMs = 60'000;      // With nothing arriving for that long.
        // A reply that takes longer as a whole fails too, its redirects included, however it trickles.
        int totalTimeoutMs = 10 * 60'000;
        int maxRedirects = 20;
    };

    HttpGet(const QString& address, Sink& sink, Options options);
    HttpGet(const QString& address, Sink& sink) : HttpGet(address, sink, Options()) {}
    ~HttpGet() override;

    // Nothing more reaches the sink.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    // Whether the address is one that may be fetched: http or https with a host.
    static bool IsWebAddress(const QUrl& url);

private:
    void request(const QUrl& url);
    void onMetaData();
    void onData();
    void onFinished();
    bool contentFailed() const;
    bool hand(QByteArrayView bytes);
    void fail(const QString& description);
    void finish();
    void drop();

    QString m_address;
    Sink& m_sink;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    // Where the server sent a compressed body.
    std::unique_ptr<BodyExpansion> m_expansion;
    QTimer m_deadline;
    QUrl m_current;
    qint64 m_received = 0;
    int m_redirects = 0;
    bool m_begun = false;
    bool m_redirecting = false;
    bool m_cancelled = false; // Or ended.
};

} // namespace QMURL
