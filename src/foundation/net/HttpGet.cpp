/*
 * Runs one GET as a chain of replies and passes the outcome to the sink. request() starts each
 * hop; onMetaData() either follows a redirect, by dropping the reply and calling request() again,
 * or announces the head; onData() passes the body on through hand(), expanded where need be, and
 * onFinished() settles the end. m_reply doubles as the sign that the fetch is alive: drop() clears
 * it, so code that has just called the sink or fail() looks at it again before going on.
 */
#include "foundation/net/HttpGet.h"

#include "foundation/net/BodyExpansion.h"
#include "foundation/net/SharedCookies.h"
#include "foundation/net/SuggestedFileName.h"
#include "foundation/strings/LocalString.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace QMURL {
namespace {

// What the network may hold of a reply that the sink hasn't taken yet: no more arrives meanwhile.
constexpr qint64 kReadBuffer = qint64(1) << 20;
constexpr int kFirstRedirect = 300;
constexpr int kLastRedirect = 399;
constexpr int kFirstErrorPage = 400;

// 304 lies within the range but says that nothing has changed, so it is delivered like any other
// reply.
bool IsRedirect(int status)
{
    return status >= kFirstRedirect && status <= kLastRedirect && status != 304;
}

} // namespace

HttpGet::HttpGet(const QString& address, Sink& sink, Options options)
    : m_address(address),
      m_sink(sink),
      m_options(std::move(options)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // Setting the jar also makes the manager its parent, which would delete it along with the
    // manager; the next line must follow to take that back.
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
    // Started once for the whole chain of redirects: drop() lets it run on while m_redirecting is
    // set.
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

// Lets go of the reply without hearing from it again. abort() emits finished() at once, so m_reply
// is cleared and the connections are cut first, or onFinished() would run for a reply already
// given up. Deletion is deferred because this can be reached from one of the reply's own signals.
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
    question.setRawHeader("Accept-Encoding", BodyExpansion::kAcceptEncoding);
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
        // Where a condition fails, the redirect's own reply goes on to the sink as the answer.
        // mayRedirect() comes last, so the sink is asked only about hops that could be followed.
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
    // For text/html; Charset="UTF-8" the type above is text/html, and the part after the equals
    // sign, freed of spaces and quotes and put in small letters, gives utf-8.
    for (const QString& parameter : type.split(';').mid(1)) {
        if (parameter.trimmed().startsWith("charset=", Qt::CaseInsensitive))
            head.charset = parameter.section('=', 1).trimmed().remove('"').toLower();
    }
    head.fileName = SuggestedFileName(*m_reply);
    head.status = status;
    m_begun = true;
    // The sink has had no begin() yet: on either failure below, fail() makes that call itself,
    // with status 0.
    if (head.expectedLength > m_options.maxBytes)
        return fail(qLocalString("The reply is larger than can be taken."));
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding");
    if (!BodyExpansion::IsReadable(encoding))
        return fail(qLocalString("The reply is compressed in a way that can't be read."));
    if (BodyExpansion::IsCompressed(encoding)) {
        m_expansion = std::make_unique<BodyExpansion>(encoding);
        head.expectedLength = -1; // Its length is the compressed one.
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
    // False also comes back when hand() met the size limit or the sink cancelled; m_reply is null
    // then, and there is nothing more to tell.
    if (!m_expansion->expand(bytes, [this](QByteArrayView expanded) { return hand(expanded); }) && m_reply)
        fail(qLocalString("The reply could not be expanded."));
}

// Counts bytes after expansion, so maxBytes bounds what the sink gets however small the compressed
// body was. The answer is false once the fetch has ended, also by the sink cancelling inside
// receive(), and that stops the expansion.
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
    // Without a status there was no answer at all. Codes below ContentAccessDenied are Qt's
    // connection and proxy errors, which fail the fetch here when no bytes are left to read.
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
    // Qt's errors of content are an error page's own, which is delivered, but for a status below 400, where
    // they say that the reply itself broke, as framing that can't be read: its bytes so far are no whole
    // reply. (The fetch expands a compressed body itself, so Qt's errors are never of its compression.)
    return m_reply->error() >= QNetworkReply::ContentAccessDenied &&
           m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < kFirstErrorPage;
}

void HttpGet::fail(const QString& description)
{
    drop();
    if (m_cancelled)
        return;
    // Set before the sink is called, so that a failure still queued, such as the one from
    // errorOccurred, tells it nothing more.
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
