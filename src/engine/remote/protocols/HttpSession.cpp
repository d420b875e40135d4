/*
 * Makes blocking GET requests with Qt's asynchronous network classes and turns their failures into
 * RemoteErrors. An address is built from the host of the settings, and request runs an event loop
 * of its own until the reply is finished, proves bad or exhausts the session's patience. A refused
 * login and a failed connection are thrown there; other statuses go back to find, which repeats,
 * reports or accepts them. Each request has its own network manager, so nothing is shared between
 * two of them.
 */
#include "engine/remote/protocols/HttpSession.h"

#include "engine/remote/RemoteError.h"
#include "foundation/net/BodyExpansion.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <optional>
#include <thread>

using std::chrono::steady_clock;

namespace Engine {

namespace {

enum HttpStatus {
    Success = 200,
    BadRequest = 400,
    Unauthorized = 401,
    NotFound = 404,
    TooManyRequests = 429
};

constexpr int kRetries = 3;
constexpr std::chrono::milliseconds kRetryDelay{500};
// 64 << 20 is 67,108,864 bytes. It bounds a compressed body by its expanded size.
constexpr qint64 kLargestReply = 64 << 20;

QString encoded(std::string_view text)
{
    return QUrl::toPercentEncoding(ToQString(text));
}

} // namespace

// A 404 gives an empty optional, so that a caller can take it for "no such record"; get makes an
// error of it.
std::optional<std::string> HttpSession::find(std::string_view path, const Arguments& arguments) const
{
    const QUrl address = addressOf(path, arguments);
    Reply reply = request(address);
    // The waits grow: 500, 1000 and 1500 ms, so at most four requests are made. If the last is
    // still answered with 429, it is reported below like other failures.
    for (int retry = 1; reply.status == TooManyRequests && retry <= kRetries; ++retry) {
        pause(retry * kRetryDelay);
        reply = request(address);
    }
    if (reply.status == NotFound)
        return {};
    if (reply.status != Success)
        FailWithDiagnostic(std::to_wstring(reply.status) + L' ' + Common::UTF8ToWide(reply.reason));
    return std::move(reply.body);
}

std::string HttpSession::get(std::string_view path, const Arguments& arguments) const
{
    auto body = find(path, arguments);
    if (!body)
        throw RemoteError(Status::RemoteHostDatabaseNotFound, {});
    return std::move(*body);
}

void HttpSession::FailAsBadReply()
{
    throw RemoteError(Status::RemoteReceive, wLocalString("IDS_REMOTE_BAD_REPLY"));
}

void HttpSession::FailWithDiagnostic(std::wstring_view text)
{
    throw RemoteError(Status::RemoteSearch, wLocalString("IDS_REMOTE_DIAGNOSTIC", text));
}

QUrl HttpSession::addressOf(std::string_view path, const Arguments& arguments) const
{
    // The host may bring a path and a query of its own, and both are kept. Its trailing slash
    // goes, as one is added before the path.
    QUrl address = QUrl(ToQString(settings().host)).adjusted(QUrl::StripTrailingSlash);
    // The path is encoded as a single segment: "10.1000/5" becomes "10.1000%2F5". Reading fully
    // encoded and setting strictly keeps escapes that are already there from being encoded twice.
    if (!path.empty())
        address.setPath(address.path(QUrl::FullyEncoded) + '/' + encoded(path), QUrl::StrictMode);
    QStringList query = address.query(QUrl::FullyEncoded).split('&', Qt::SkipEmptyParts);
    // Encoding each name and value keeps an "&" or "=" inside a value from splitting it.
    for (const auto& [name, value] : arguments)
        query << encoded(name) + '=' + encoded(value);
    if (!query.isEmpty())
        address.setQuery(query.join('&'), QUrl::StrictMode);
    return address;
}

HttpSession::Reply HttpSession::request(const QUrl& address) const
{
    QEventLoop wait;
    QString realm;
    const auto asked = steady_clock::now();
    auto lastHeard = asked;
    QNetworkAccessManager network;
    QObject::connect(&network, &QNetworkAccessManager::authenticationRequired, &wait,
                     [&, isFirst = true](QNetworkReply* reply, QAuthenticator* login) mutable {
                         // Kept even when no login is given, since AuthorizationRequired carries
                         // it to the caller.
                         realm = login->realm();
                         // Never to a server that the request was passed on to.
                         const bool isOurs = reply->url().authority() == address.authority();
                         // The login is offered once. Qt asks again when the server rejects it;
                         // leaving the second question unanswered lets the request end with 401
                         // instead of repeating the same login. A first question from another
                         // server uses up the turn too.
                         if (std::exchange(isFirst, false) && isOurs && !settings().userName.empty()) {
                             login->setUser(ToQString(settings().userName));
                             login->setPassword(ToQString(settings().password));
                         }
                     });
    QNetworkRequest question(address);
    question.setHeader(QNetworkRequest::UserAgentHeader, "Quillmark");
    // A compressed body is expanded here, where a stream cut short is told from a whole one.
    question.setRawHeader("Accept-Encoding", QMURL::BodyExpansion::kAcceptEncoding);
    QNetworkReply* reply = network.get(question);
    // Looked at as the bytes arrive: between two looks of the loop a whole reply of hundreds of megabytes
    // came, which reading took ten times its size of memory. A compressed one is expanded as it comes.
    std::string expanded;
    std::optional<QMURL::BodyExpansion> expansion;
    bool isBad = false;
    // Returns false once the expanded body passes the bound, which tells the expansion to stop.
    const auto take = [&](QByteArrayView bytes) {
        expanded.append(bytes.data(), static_cast<size_t>(bytes.size()));
        return expanded.size() <= static_cast<size_t>(kLargestReply);
    };
    // A plain body is only measured here and stays in the reply's buffer until the end; a
    // compressed one is taken out and expanded piece by piece. The expansion is created with the
    // first bytes, when the encoding is known. An encoding that cannot be read makes the reply
    // bad.
    const auto read = [&] {
        const QByteArray encoding = reply->rawHeader("Content-Encoding");
        if (!QMURL::BodyExpansion::IsReadable(encoding))
            isBad = true;
        else if (!QMURL::BodyExpansion::IsCompressed(encoding))
            isBad = reply->bytesAvailable() > kLargestReply;
        else if (const QByteArray bytes = reply->readAll(); !isBad && !bytes.isEmpty())
            isBad = !(expansion ? *expansion : expansion.emplace(encoding)).expand(bytes, take);
    };
    QObject::connect(reply, &QIODevice::readyRead, &wait, [&] {
        // Each arrival restarts the wait for silence, while asked stays fixed for the request as a
        // whole.
        lastHeard = steady_clock::now();
        read();
        if (isBad)
            wait.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // Qt gives up a compressed body that expands beyond its bound with an error of content, below a status
    // that has one of its own, and the reply then waits for the body's end, for good where it never ends.
    const auto isUnreadable = [&] {
        return reply->error() >= QNetworkReply::ContentAccessDenied &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < HttpStatus::BadRequest;
    };
    QObject::connect(reply, &QNetworkReply::errorOccurred, &wait, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
    // The tick wakes the loop even when no bytes arrive, so that checkPatience is still reached.
    // The tests run before the first wait and after every wake, whichever signal caused it; a wake
    // by itself does not mean that the reply is finished.
    for (tick.start(kPollInterval);; wait.exec()) {
        if (isBad || isUnreadable())
            FailAsBadReply();
        if (reply->isFinished())
            break;
        checkPatience(lastHeard, asked);
    }

    // The status is 0 when no HTTP answer came. An error with a status up to 200, as when the
    // connection breaks during the body, counts as unreachable; statuses such as 404 and 429 are
    // errors to Qt too, but are returned for find to judge.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::string host = settings().shownHost();
    if (status == Unauthorized)
        throw AuthorizationRequired(wLocalString("IDS_REMOTE_REFUSED", host), realm.toStdString());
    // Qt's own text would show the whole address.
    if (reply->error() != QNetworkReply::NoError && status <= Success)
        throw RemoteError(Status::RemoteUnableToConnect, wLocalString("IDS_REMOTE_UNREACHABLE", host));
    // Takes what arrived since the last signal. Only then can finish tell whether the compressed
    // stream is complete.
    read();
    if (isBad || (expansion && !expansion->finish(take)))
        FailAsBadReply();
    return {status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString(),
            expansion ? std::move(expanded) : reply->readAll().toStdString()};
}

void HttpSession::pause(std::chrono::milliseconds duration) const
{
    // Sleeps in short slices, so that a cancel is noticed after about one poll interval and not at
    // the end of the pause. The pause may last up to about one slice longer than asked.
    for (const auto begun = steady_clock::now(); steady_clock::now() - begun < duration;) {
        // Only a cancel ends a pause.
        checkPatience(steady_clock::now(), steady_clock::now());
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace Engine
