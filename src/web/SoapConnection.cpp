#include "web/SoapConnection.h"

#include "web/LogMask.h"
#include "web/SitePrefs.h"
#include "web/SoapException.h"
#include "web/online/OnlineAddresses.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>

#include <stdsoap2.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// The runtime asks for a table of namespaces by this name; each call installs its own.
SOAP_NMAC struct Namespace namespaces[] = {{nullptr, nullptr, nullptr, nullptr}};

namespace Web {
namespace {

// How long the first try to connect waits before it looks whether the call was cancelled. Each try starts
// the handshake anew, so the next waits twice as long, up to the last, that a slow link can still answer in.
constexpr int kConnectSliceMicroseconds = 200'000;
constexpr int kLongestSliceMicroseconds = 1'600'000;
// What a log keeps of one message; the rest of a large attachment is only counted.
constexpr size_t kLoggedBytes = 256 * 1024;

std::mutex gTrustLock;
std::string gTrustedFile;

// The certificates that every secure connection trusts: the system's, and those given. Reading them takes
// tens of milliseconds, which each front object paid as it was made, whether it spoke HTTPS or not: they are
// read once, for the first, and shared by the contexts of all; another file given later is read for those
// after.
X509_STORE* gTrustStore = nullptr;
std::string gTrustStoreFile;

// Also gives the file that the store was read with.
X509_STORE* SharedTrustStore(std::string& trusted)
{
    std::lock_guard lock(gTrustLock);
    if (!gTrustStore || gTrustStoreFile != gTrustedFile) {
        X509_STORE* store = X509_STORE_new();
        if (!store)
            return nullptr;
        X509_STORE_set_default_paths(store);
        X509_STORE_load_locations(store, gTrustedFile.empty() ? nullptr : gTrustedFile.c_str(),
                                  "/etc/ssl/certs");
        X509_STORE_free(gTrustStore);
        gTrustStore = store;
        gTrustStoreFile = gTrustedFile;
    }
    X509_STORE_up_ref(gTrustStore);
    trusted = gTrustStoreFile;
    return gTrustStore;
}

// A connection that a front object left open at its end, for the next one to the same server: a new one over
// TLS waits for a handshake, which takes longer than hundreds of calls on a kept connection. Kept for a while
// only, as a server ends an idle connection; a few at a time. Never freed, so that nothing of TLS is torn
// down after the library has gone at the program's end.
struct KeptConnection {
    SOAP_SOCKET socket = SOAP_INVALID_SOCKET;
    SSL* ssl = nullptr; // Null over plain HTTP.
    std::string host;
    int port = 0;
    std::string trusted; // What the certificates were checked against.
    std::chrono::steady_clock::time_point since;
};
constexpr std::size_t kMostKept = 4;
constexpr auto kLongestKept = std::chrono::seconds(15);
std::mutex gKeptLock;
std::vector<KeptConnection>& Kept()
{
    static auto* kept = new std::vector<KeptConnection>;
    return *kept;
}

void Close(const KeptConnection& connection)
{
    if (connection.ssl)
        SSL_free(connection.ssl);
    ::close(connection.socket);
}

// Whether the other end has neither ended the connection nor sent anything unasked.
bool IsIdleAndOpen(SOAP_SOCKET socket)
{
    char next = 0;
    const ssize_t peeked = ::recv(socket, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void Keep(std::string& log, size_t& leftOut, const char* bytes, size_t count)
{
    const size_t room = log.size() < kLoggedBytes ? kLoggedBytes - log.size() : 0;
    log.append(bytes, std::min(room, count));
    leftOut += count - std::min(room, count);
}

void Append(const QString& file, const std::string& message, size_t leftOut)
{
    QFile log(file);
    if (!Platform::Folders::openLog(log, QIODevice::WriteOnly | QIODevice::Append))
        return;
    log.write(MaskSecrets(message).c_str());
    if (leftOut)
        log.write(QString("\n[%1 more bytes]").arg(leftOut).toUtf8());
    log.write("\n\n");
}

} // namespace

SoapConnection::SoapConnection(const std::string& address) : m_soap(soap_new1(SOAP_C_UTFSTRING))
{
    m_soap->user = this;
    m_soap->socket_flags = MSG_NOSIGNAL;
    LimitInput(m_soap);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    CSitePrefs::GetSetting(CSitePrefs::kConnectTimeout, m_connectTimeout);
    CSitePrefs::GetSetting(CSitePrefs::kReceiveTimeout, m_receiveTimeout);
    m_soap->recv_timeout = static_cast<int>(m_receiveTimeout);
    soap_set_imode(m_soap, SOAP_IO_KEEPALIVE);
    soap_set_omode(m_soap, SOAP_IO_KEEPALIVE);
    m_send = m_soap->fsend;
    m_receive = m_soap->frecv;
    m_open = m_soap->fopen;
    m_post = m_soap->fpost;
    m_finalSend = m_soap->fpreparefinalsend;
    m_poll = m_soap->fpoll;
    m_soap->fsend = Send;
    m_soap->frecv = Receive;
    m_soap->fopen = Open;
    m_soap->fpost = Post;
    m_soap->fpreparefinalsend = SentAll;
    m_soap->fpoll = Poll;
    m_logs = CSitePrefs::LogsEnabled();
    m_soap->fpreparerecv = CountReceived;
    if (m_logs) {
        m_soap->fpreparesend = LogSent;
        m_soap->fignore = LogSkipped;
    }

    std::string user, password;
    if (QMServicesBindings::GetHTTPProxySetting(address, m_proxyHost, user, password, &m_proxyPort)) {
        m_soap->proxy_host = m_proxyHost.c_str();
        m_soap->proxy_port = m_proxyPort;
        if (!user.empty())
            authorize(user, password);
    }

    soap_ssl_client_context(m_soap, SOAP_SSL_DEFAULT | SOAP_SSL_NO_DEFAULT_CA_PATH, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
    if (m_soap->ctx)
        if (X509_STORE* store = SharedTrustStore(m_trusted))
            SSL_CTX_set_cert_store(m_soap->ctx, store);
    // A record is read with what has come after it rather than its head first and then the rest; what was
    // read ahead is looked for before the connection is waited for.
    if (m_soap->ctx)
        SSL_CTX_set_read_ahead(m_soap->ctx, 1);
}

SoapConnection::~SoapConnection()
{
    keepOpen();
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_free(m_soap);
    if (m_wake >= 0)
        ::close(m_wake);
}

// Only a connection whose last call succeeded and was read to its end, with nothing more to read, and that no
// proxy carries. A call cancelled while it waited has failed, and its connection is closed.
void SoapConnection::keepOpen()
{
    soap* context = m_soap;
    if (!soap_valid_socket(context->socket) || !context->keep_alive || context->error != SOAP_OK ||
        hasProxy() || context->bufidx < context->buflen || (context->ssl && SSL_has_pending(context->ssl)) ||
        !IsIdleAndOpen(context->socket))
        return;
    KeptConnection kept{context->socket, context->ssl, context->host,
                        context->port,   m_trusted,    std::chrono::steady_clock::now()};
    // It was checked as it was made; the context that made it goes, so no later handshake may call back into
    // that.
    if (context->ssl)
        SSL_set_options(context->ssl, SSL_OP_NO_RENEGOTIATION);
    context->socket = SOAP_INVALID_SOCKET;
    context->ssl = nullptr;
    context->bio = nullptr;
    std::lock_guard lock(gKeptLock);
    std::vector<KeptConnection>& all = Kept();
    if (all.size() >= kMostKept) {
        Close(all.front());
        all.erase(all.begin());
    }
    all.push_back(std::move(kept));
}

SOAP_SOCKET SoapConnection::takeKept(const char* endpoint, const char* host, int port)
{
    if (hasProxy())
        return SOAP_INVALID_SOCKET;
    const bool secure = soap_tag_cmp(endpoint, "https:*") == 0;
    const auto now = std::chrono::steady_clock::now();
    for (;;) {
        KeptConnection taken;
        {
            std::lock_guard lock(gKeptLock);
            std::vector<KeptConnection>& all = Kept();
            std::erase_if(all, [&](const KeptConnection& kept) {
                if (now - kept.since < kLongestKept)
                    return false;
                Close(kept);
                return true;
            });
            const auto found = std::find_if(all.rbegin(), all.rend(), [&](const KeptConnection& kept) {
                return (kept.ssl != nullptr) == secure && kept.host == host && kept.port == port &&
                       kept.trusted == m_trusted;
            });
            if (found == all.rend())
                return SOAP_INVALID_SOCKET;
            taken = std::move(*found);
            all.erase(std::next(found).base());
        }
        if (!IsIdleAndOpen(taken.socket)) {
            Close(taken);
            continue;
        }
        if (taken.ssl) {
            m_soap->ssl = taken.ssl;
            m_soap->bio = SSL_get_rbio(taken.ssl);
        }
        return taken.socket;
    }
}

void SoapConnection::cancel()
{
    m_cancelled = true;
    m_woken = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

void SoapConnection::beginCall()
{
    if (m_woken.exchange(false)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
    }
    m_cancelled = false;
    m_callOutlasted = false;
    // A time-out of none, which bounds no wait, bounds no call either.
    m_callDeadline = m_boundAsAWhole && m_receiveTimeout > 0
                         ? std::chrono::steady_clock::now() + std::chrono::seconds(m_receiveTimeout)
                         : std::chrono::steady_clock::time_point::max();
    m_sent.clear();
    m_received.clear();
    m_skipped.clear();
    m_sentLeftOut = m_receivedLeftOut = 0;
    m_replyBytes = 0;
    m_replyLimit = kLongestReply;
    m_replyTooLong = false;
    m_compressedReplyUnended = false;
    m_freshRead = false;
    m_handedFrom = m_handedTo = nullptr;
}

void SoapConnection::endCall()
{
    if (!m_logs)
        return;
    Append(LogFolder() + "/SENT.log", m_sent, m_sentLeftOut);
    Append(LogFolder() + "/RECV.log", m_received, m_receivedLeftOut);
    if (!m_skipped.empty())
        Append(LogFolder() + "/TEST.log", m_skipped, 0);
    m_sent.clear();
    m_received.clear();
    m_skipped.clear();
}

void SoapConnection::authorize(const std::string& user, const std::string& password)
{
    m_proxyUser = user;
    m_proxyPassword = password;
    m_soap->proxy_userid = m_proxyUser.c_str();
    m_soap->proxy_passwd = m_proxyPassword.c_str();
}

void SoapConnection::LimitInput(soap* context)
{
    // The sync vocabulary nests a dozen levels; a reference's field is never near the length.
    context->maxlevel = 64;
    context->maxlength = 64 * 1024 * 1024;
    context->maxoccurs = 10'000'000;
    // The runtime reads the text of a reply of an HTTP error, but for the faults of 400 and 500, whole, and
    // takes memory for all the length that its head declares before any of it has come, were it terabytes.
    // Where that is longer than a reply may be, the reply fails as its status at once, its text unread.
    static const auto parseHeader = context->fparsehdr;
    context->fparsehdr = [](soap* reply, const char* key, const char* value) {
        const bool error = reply->status >= 300 && reply->status != 400 && reply->status != 500;
        if (error && soap_tag_cmp(key, "Content-Length") == 0 &&
            std::strtoull(value, nullptr, 10) > kLongestReply) {
            reply->keep_alive = 0;
            return reply->status;
        }
        return parseHeader(reply, key, value);
    };
}

void SoapConnection::TrustAuthorities(const QString& pemFile)
{
    std::lock_guard lock(gTrustLock);
    gTrustedFile = pemFile.toStdString();
}

QString SoapConnection::LogFolder()
{
    return Platform::Folders::logs("Quillmark Web");
}

SoapConnection& SoapConnection::Of(soap* context)
{
    return *static_cast<SoapConnection*>(context->user);
}

bool SoapConnection::waitFor(int socket, short events, int timeoutSeconds)
{
    pollfd waits[] = {{socket, events, 0}, {m_wake, POLLIN, 0}};
    long long milliseconds = timeoutSeconds > 0 ? timeoutSeconds * 1000LL : -1;
    if (m_callDeadline != std::chrono::steady_clock::time_point::max()) {
        // Rounded up, so that a wait that ends for want of time has reached the deadline.
        const long long left =
            std::chrono::ceil<std::chrono::milliseconds>(m_callDeadline - std::chrono::steady_clock::now())
                .count();
        milliseconds = milliseconds < 0 ? left : std::min(milliseconds, left);
        if (milliseconds <= 0)
            return !(m_callOutlasted = true);
    }
    const int result = ::poll(waits, 2, static_cast<int>(milliseconds));
    if (result == 0 && std::chrono::steady_clock::now() >= m_callDeadline)
        m_callOutlasted = true;
    return result > 0 && !m_cancelled && !(waits[1].revents & POLLIN);
}

int SoapConnection::Send(soap* context, const char* bytes, size_t count)
{
    SoapConnection& connection = Of(context);
    if (connection.m_holdingHead) {
        std::string& held = connection.m_head;
        if (connection.m_headWhole) {
            held.append(bytes, count);
            return connection.sendHead();
        }
        const size_t from = held.size() > 3 ? held.size() - 3 : 0;
        held.append(bytes, count);
        const size_t end = held.find("\r\n\r\n", from);
        if (end == std::string::npos)
            return SOAP_OK;
        if (end + 4 < held.size())
            return connection.sendHead();
        connection.m_headWhole = true;
        return SOAP_OK;
    }
    return connection.transmit(bytes, count);
}

int SoapConnection::transmit(const char* bytes, size_t count)
{
    // A call cancelled before its request went out sends nothing of it.
    if (m_cancelled)
        return m_soap->error = SOAP_EOF;
    const int timeout = static_cast<int>(m_receiveTimeout);
    // Without a connection the runtime writes to a stream that a caller gave it, or else to the standard
    // output, as it does for an address that names no server: a request, with its password or its key, goes
    // nowhere but to a server.
    if (!soap_valid_socket(m_soap->socket))
        return m_soap->os ? m_send(m_soap, bytes, count) : m_soap->error = QMWebAddresses::kRefusedAddress;
    // What doesn't fit now waits here, where a cancel or the time-out ends the wait: the runtime's send would
    // wait for all of it, as long as a server that stops reading likes.
    if (m_soap->ssl) {
        // TLS says when it needs the connection to have room, or a record of the server's first; a write that
        // it couldn't finish is made again with the same bytes.
        while (count > 0) {
            ERR_clear_error();
            const int written =
                SSL_write(m_soap->ssl, bytes, static_cast<int>(std::min<size_t>(count, INT_MAX)));
            if (written > 0) {
                bytes += written;
                count -= static_cast<size_t>(written);
                continue;
            }
            const int reason = SSL_get_error(m_soap->ssl, written);
            if (reason != SSL_ERROR_WANT_WRITE && reason != SSL_ERROR_WANT_READ) {
                m_soap->errnum = reason == SSL_ERROR_SYSCALL ? errno : 0;
                return SOAP_EOF;
            }
            if (!waitFor(m_soap->socket, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, timeout))
                return m_soap->error = SOAP_EOF;
        }
        return SOAP_OK;
    }
    while (count > 0) {
        const ssize_t sent = ::send(m_soap->socket, bytes, count, m_soap->socket_flags | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            count -= static_cast<size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_soap->socket, POLLOUT, timeout))
                return m_soap->error = SOAP_EOF;
        } else if (sent < 0 && errno != EINTR) {
            m_soap->errnum = errno;
            return SOAP_EOF;
        }
    }
    return SOAP_OK;
}

int SoapConnection::sendHead()
{
    m_holdingHead = false;
    const int status = transmit(m_head.data(), m_head.size());
    m_head.clear();
    return status;
}

// The runtime sends a request's head on its own and then its body: the head is held until it can go out
// with the body's first block, in one write and one packet, for which the server needn't wait in turn.
int SoapConnection::Post(soap* context, const char* endpoint, const char* host, int port, const char* path,
                         const char* action, std::uint64_t count)
{
    SoapConnection& connection = Of(context);
    connection.m_head.clear();
    connection.m_holdingHead = true;
    connection.m_headWhole = false;
    const int failure = connection.m_post(context, endpoint, host, port, path, action, count);
    if (failure) {
        connection.m_holdingHead = false;
        connection.m_head.clear();
    }
    return failure;
}

int SoapConnection::Poll(soap* context)
{
    // The runtime's own look is a select of the connection for reading, writing and errors. A kept connection
    // between calls has room to write, and whether anything has come, or its end, a look at what is waiting
    // to be read tells at less cost; what has come, or a record that TLS read ahead, the runtime weighs.
    if (soap_valid_socket(context->socket) && !(context->ssl && SSL_has_pending(context->ssl))) {
        char next = 0;
        const ssize_t peeked = ::recv(context->socket, &next, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return SOAP_OK;
        if (peeked == 0)
            return SOAP_EOF;
    }
    SoapConnection& connection = Of(context);
    return connection.m_poll ? connection.m_poll(context) : SOAP_OK;
}

int SoapConnection::SentAll(soap* context)
{
    SoapConnection& connection = Of(context);
    if (connection.m_holdingHead)
        if (const int status = connection.sendHead())
            return status;
    return connection.m_finalSend ? connection.m_finalSend(context) : SOAP_OK;
}

size_t SoapConnection::Receive(soap* context, char* bytes, size_t count)
{
    SoapConnection& connection = Of(context);
    // Whatever is held back of the request goes before its answer is waited for.
    if (connection.m_holdingHead && connection.sendHead() != SOAP_OK)
        return 0;
    const int timeout = static_cast<int>(connection.m_receiveTimeout);
    size_t received = 0;
    if (!soap_valid_socket(context->socket)) {
        // Nor is an answer read from the standard input.
        if (!context->is)
            return 0;
        received = connection.m_receive(context, bytes, count);
    } else if (context->ssl) {
        if (!SSL_has_pending(context->ssl) && !connection.waitFor(context->socket, POLLIN, timeout))
            return 0;
        received = connection.m_receive(context, bytes, count);
    } else {
        // The wait was ours, so the read takes what has come without waiting again.
        for (;;) {
            if (!connection.waitFor(context->socket, POLLIN, timeout))
                return 0;
            const ssize_t read = ::recv(context->socket, bytes, count, context->socket_flags | MSG_DONTWAIT);
            if (read >= 0) {
                received = static_cast<size_t>(read);
                break;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                context->errnum = errno;
                return 0;
            }
        }
    }
    connection.m_freshRead = received > 0;
    // The runtime reads on in a compressed body only until its stream ends.
    if (received == 0 && (context->mode & SOAP_ENC_ZLIB))
        connection.m_compressedReplyUnended = true;
    return received;
}

// The runtime's connect waits a short while at a time, so that a cancelled call stops trying soon.
int SoapConnection::Open(soap* context, const char* endpoint, const char* host, int port)
{
    // Every call carries a password, a token or the client's key: none goes where others could read it, over
    // plain HTTP to another computer.
    if (!QMWebAddresses::IsPermittedAddress(endpoint ? endpoint : "")) {
        context->error = QMWebAddresses::kRefusedAddress;
        return SOAP_INVALID_SOCKET;
    }
    SoapConnection& connection = Of(context);
    if (const SOAP_SOCKET kept = connection.takeKept(endpoint, host, port); soap_valid_socket(kept))
        return kept;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(connection.m_connectTimeout);
    for (int slice = kConnectSliceMicroseconds;; slice = std::min(2 * slice, kLongestSliceMicroseconds)) {
        context->connect_timeout = -slice;
        const auto tried = std::chrono::steady_clock::now();
        const int socket = connection.m_open(context, endpoint, host, port);
        if (soap_valid_socket(socket) || connection.m_cancelled)
            return socket;
        const bool waitedOut =
            std::chrono::steady_clock::now() - tried >= std::chrono::microseconds(slice * 9 / 10);
        if (!waitedOut || std::chrono::steady_clock::now() >= deadline)
            return socket;
        context->error = SOAP_OK;
    }
}

int SoapConnection::LogSent(soap* context, const char* bytes, size_t count)
{
    SoapConnection& connection = Of(context);
    Keep(connection.m_sent, connection.m_sentLeftOut, bytes, count);
    return SOAP_OK;
}

// An element of a reply that the reader has no place for is skipped with its content, and traced. A header
// that must be understood still fails the read, as it does without the trace.
int SoapConnection::LogSkipped(soap* context, const char* tag)
{
    if (context->mustUnderstand && !context->other)
        return SOAP_MUSTUNDERSTAND;
    SoapConnection& connection = Of(context);
    char line[512];
    const int length = std::snprintf(line, sizeof line,
                                     "Unexpected element '%.200s' in input (level = %u, %d)\n"
                                     "IGNORING element '%.200s'\n",
                                     tag, context->level, static_cast<int>(context->body), tag);
    if (length > 0 && connection.m_skipped.size() < kLoggedBytes)
        connection.m_skipped.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
    return SOAP_OK;
}

// The runtime hands over each buffer as it reads it, then undoes its chunking and compression. While it reads
// the HTTP header it hands over the raw buffer whole; once the header is parsed it hands over the body's part
// of that same buffer again. A span that lies within what was handed over since the last read, and that no
// inflating produced, has been counted and logged already.
int SoapConnection::CountReceived(soap* context, const char* bytes, size_t count)
{
    SoapConnection& connection = Of(context);
    if (connection.m_freshRead) {
        connection.m_freshRead = false;
        connection.m_handedFrom = bytes;
        connection.m_handedTo = bytes + count;
    } else if (!(context->mode & SOAP_ENC_ZLIB) && bytes >= connection.m_handedFrom &&
               bytes + count <= connection.m_handedTo) {
        return SOAP_OK;
    }
    connection.m_replyBytes += count;
    if (connection.m_replyBytes > connection.m_replyLimit) {
        connection.m_replyTooLong = true;
        context->keep_alive = 0; // What is left of the reply stays unread.
        return CSoapException::kReplyTooLong;
    }
    if (connection.m_logs)
        Keep(connection.m_received, connection.m_receivedLeftOut, bytes, count);
    return SOAP_OK;
}

} // namespace Web
