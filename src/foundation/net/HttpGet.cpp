#include "foundation/net/HttpGet.h"

#include "foundation/net/SharedCookies.h"
#include "foundation/net/SuggestedFileName.h"
#include "foundation/strings/LocalString.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <zlib.h>

namespace QMURL {
namespace {

// What the network may hold of a reply that the sink hasn't taken yet: no more arrives meanwhile.
constexpr qint64 kReadBuffer = qint64(1) << 20;
constexpr int kFirstRedirect = 300;
constexpr int kLastRedirect = 399;
constexpr int kFirstErrorPage = 400;

bool IsRedirect(int status)
{
    return status >= kFirstRedirect && status <= kLastRedirect && status != 304;
}

} // namespace

// Qt expands a compressed body only where it asked for one itself, and then takes a stream that was cut short
// for a whole one, as the end of a reply without a length would be: the fetch asks for it and expands it
// here, knowing where the stream ends. As Qt did, a body that expands more than 40-fold past its first 10 MB
// fails, and none of it reaches the sink before that much has been expanded or the reply has ended.
class HttpGet::Expansion {
public:
    static constexpr qint64 kChecksAfter = qint64(10) << 20;
    static constexpr qint64 kMostRatio = 40;

    explicit Expansion(bool raw) : m_ok(inflateInit2(&m_stream, raw ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK) {}
    ~Expansion() { inflateEnd(&m_stream); }

    // False where the bytes aren't a compressed stream, or expand beyond what a reply may.
    bool expand(QByteArrayView bytes, const std::function<bool(QByteArrayView)>& take)
    {
        m_given += bytes.size();
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        m_stream.avail_in = static_cast<uInt>(bytes.size());
        while (m_ok && m_stream.avail_in > 0) {
            if (m_ended) {
                // Another member of a gzip stream; what follows the stream otherwise is no part of it.
                constexpr Bytef kGzipMagic = 0x1f;
                if (*m_stream.next_in != kGzipMagic)
                    break;
                inflateReset(&m_stream);
                m_ended = false;
            }
            char out[64 * 1024];
            m_stream.next_out = reinterpret_cast<Bytef*>(out);
            m_stream.avail_out = sizeof out;
            const uInt before = m_stream.avail_in;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            m_in += before - m_stream.avail_in;
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return m_ok = false;
            m_ended = result == Z_STREAM_END;
            const qsizetype made = static_cast<qsizetype>(sizeof out - m_stream.avail_out);
            m_out += made;
            if (m_out > kChecksAfter && m_out > kMostRatio * m_in)
                return m_ok = false;
            m_held.append(out, made);
            if (m_out > kChecksAfter && !handOn(take))
                return false;
            if (result == Z_BUF_ERROR && made == 0)
                break;
        }
        return m_ok;
    }
    // What is still held, at the reply's end; false where the stream hadn't ended.
    bool finish(const std::function<bool(QByteArrayView)>& take)
    {
        return (m_ended || m_given == 0) && handOn(take);
    }

private:
    bool handOn(const std::function<bool(QByteArrayView)>& take)
    {
        const QByteArray held = std::exchange(m_held, {});
        return held.isEmpty() || take(held);
    }

    z_stream m_stream = {};
    bool m_ok;
    bool m_ended = false;
    qint64 m_given = 0, m_in = 0, m_out = 0;
    QByteArray m_held;
};

HttpGet::HttpGet(const QString& address, Sink& sink, Options options)
    : m_address(address),
      m_sink(sink),
      m_options(std::move(options)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setCookieJar(&SharedCookies::jar());
    SharedCookies::jar().setParent(nullptr); // The jar outlives every manager.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    const QUrl url(address, QUrl::StrictMode);
    if (!IsWebAddress(url)) {
        // The sink hears of it as of any failure: later, not inside the call that started the fetch.
        QMetaObject::invokeMethod(
            this, [this] { fail(qLocalString("Only web addresses can be fetched.")); }, Qt::QueuedConnection);
        return;
    }
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(qLocalString("The server took too long to send the reply.")); });
    m_deadline.start(m_options.totalTimeoutMs);
    request(url);
}

HttpGet::~HttpGet()
{
    drop();
    m_network->setCookieJar(nullptr);
}

bool HttpGet::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void HttpGet::cancel()
{
    drop();
    m_cancelled = true; // Nor does a failure that is still queued.
}

void HttpGet::drop()
{
    if (!m_redirecting)
        m_deadline.stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpGet::request(const QUrl& url)
{
    m_current = url;
    m_redirecting = false;
    QNetworkRequest question(url);
    question.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    question.setTransferTimeout(m_options.transferTimeoutMs);
    question.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    question.setRawHeader("Accept-Encoding", "gzip, deflate");
    m_reply = m_network->get(question);
    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpGet::onMetaData);
    connect(m_reply, &QIODevice::readyRead, this, &HttpGet::onData);
    connect(m_reply, &QNetworkReply::finished, this, &HttpGet::onFinished);
    // Queued, so that the reply isn't aborted inside its own telling of the error.
    connect(
        m_reply, &QNetworkReply::errorOccurred, this,
        [this] {
            if (m_reply && !m_redirecting && contentFailed())
                fail(m_reply->errorString());
        },
        Qt::QueuedConnection);
}

void HttpGet::onMetaData()
{
    if (m_begun || m_redirecting)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (IsRedirect(status)) {
        const QByteArray location = m_reply->rawHeader("Location").trimmed();
        const QUrl target = location.isEmpty() ? QUrl() : m_current.resolved(QUrl::fromEncoded(location));
        if (target.isValid() && !target.isEmpty() && IsWebAddress(target) &&
            m_redirects < m_options.maxRedirects && m_sink.mayRedirect(target.toString(QUrl::FullyEncoded))) {
            ++m_redirects;
            m_redirecting = true;
            drop();
            request(target);
            return;
        }
    }
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    Head head;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    head.expectedLength = length.isValid() ? length.toLongLong() : -1;
    head.url = m_current.toString(QUrl::FullyEncoded);
    head.contentType = type.section(';', 0, 0).trimmed().toLower();
    for (const QString& parameter : type.split(';').mid(1)) {
        if (parameter.trimmed().startsWith("charset=", Qt::CaseInsensitive))
            head.charset = parameter.section('=', 1).trimmed().remove('"').toLower();
    }
    head.fileName = SuggestedFileName(*m_reply);
    head.status = status;
    m_begun = true;
    if (head.expectedLength > m_options.maxBytes)
        return fail(qLocalString("The reply is larger than can be taken."));
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        m_expansion = std::make_unique<Expansion>(false);
        m_encoding = encoding;
        head.expectedLength = -1; // Its length is the compressed one.
    } else if (!encoding.isEmpty() && encoding != "identity") {
        return fail(qLocalString("The reply is compressed in a way that can't be read."));
    }
    m_sink.begin(head);
}

void HttpGet::onData()
{
    if (!m_reply || m_redirecting)
        return;
    if (!m_begun)
        onMetaData();
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (!m_expansion) {
        hand(bytes);
        return;
    }
    if (bytes.isEmpty())
        return;
    const bool first = !m_expanding;
    m_expanding = true;
    if (m_expansion->expand(bytes, [this](QByteArrayView expanded) { return hand(expanded); }))
        return;
    // Some servers label a raw deflate stream as "deflate" with its header left out.
    if (first && m_encoding == "deflate" && m_reply) {
        m_expansion = std::make_unique<Expansion>(true);
        if (m_expansion->expand(bytes, [this](QByteArrayView expanded) { return hand(expanded); }))
            return;
    }
    if (m_reply)
        fail(qLocalString("The reply could not be expanded."));
}

bool HttpGet::hand(QByteArrayView bytes)
{
    m_received += bytes.size();
    if (m_received > m_options.maxBytes) {
        fail(qLocalString("The reply is larger than can be taken."));
        return false;
    }
    if (!bytes.isEmpty())
        m_sink.receive(bytes);
    return m_reply != nullptr;
}

void HttpGet::onFinished()
{
    if (!m_reply || m_redirecting)
        return;
    const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered || contentFailed() ||
        (m_reply->error() != QNetworkReply::NoError && m_reply->bytesAvailable() == 0 &&
         m_reply->error() < QNetworkReply::ContentAccessDenied))
        return fail(m_reply->errorString());
    onData();
    if (m_reply && m_expansion &&
        !m_expansion->finish([this](QByteArrayView expanded) { return hand(expanded); })) {
        if (m_reply)
            fail(qLocalString("The reply was cut short."));
        return;
    }
    if (m_reply)
        finish();
}

bool HttpGet::contentFailed() const
{
    // Qt's errors of content are an error page's own, which is delivered, but for a status below 400: as a
    // compressed body that Qt stopped expanding, whose bytes so far came as the whole reply, or never ended.
    return m_reply->error() >= QNetworkReply::ContentAccessDenied &&
           m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < kFirstErrorPage;
}

void HttpGet::fail(const QString& description)
{
    drop();
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_sink.failed(description);
    Head head;
    head.url = m_address;
    m_sink.begin(head);
    m_begun = true;
    m_sink.complete();
}

void HttpGet::finish()
{
    drop();
    m_cancelled = true;
    m_sink.complete();
}

} // namespace QMURL
