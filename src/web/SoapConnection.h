#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

struct soap;

namespace Web {

// One context of the SOAP runtime, set up as every client of ours needs it: time-outs from the settings,
// the system's HTTP proxy, TLS that verifies the server against the trust store, and the message logs.
// One thread at a time uses it for a call; any thread may cancel that call, which the using thread then
// ends by itself at its next wait, without another thread touching its socket.
class SoapConnection {
public:
    // The address of the service, by which the system proxy is chosen.
    explicit SoapConnection(const std::string& address);
    ~SoapConnection();
    SoapConnection(const SoapConnection&) = delete;
    SoapConnection& operator=(const SoapConnection&) = delete;

    soap* context() const { return m_soap; }

    void cancel();
    bool cancelled() const { return m_cancelled; }
    // From then on each call lasts at most the receive time-out as a whole, however the server trickles,
    // where the time-out isn't none (0): for a service whose calls are all short, where a long download's
    // time-out bounds each wait alone.
    void boundCallsAsAWhole() { m_boundAsAWhole = true; }
    // Whether the call was ended so.
    bool callOutlasted() const { return m_callOutlasted; }
    // Before each call.
    void beginCall();
    // After each call: the messages go to the logs, their secrets masked.
    void endCall();
    // From then on the proxy is asked with these.
    void authorize(const std::string& user, const std::string& password);
    // Whether the system has a proxy for the service.
    bool hasProxy() const { return !m_proxyHost.empty(); }
    const std::string& proxyHost() const { return m_proxyHost; }
    unsigned short proxyPort() const { return m_proxyPort; }

    // What a reply may hold: no document type and so no entities, bounded nesting and sizes.
    static void LimitInput(soap* context);
    // The most that a reply may hold as a whole, after its transfer's chunking and compression, but for the
    // file that a download takes: values each below the runtime's bound add up, and the memory that a
    // reply's values take is many times their length.
    static constexpr std::uint64_t kLongestReply = std::uint64_t(64) << 20;
    // The reply of the call may hold that much more, for the attachment that a download writes to its file.
    void allowAttachment(std::uint64_t bytes) { m_replyLimit += bytes; }
    // Whether the call's reply was refused for its length.
    bool replyTooLong() const { return m_replyTooLong; }
    // Whether the reply was compressed and the connection ended, or its wait did, before the stream did: the
    // runtime takes what it read for the whole reply all the same, which may have been cut anywhere.
    bool compressedReplyUnended() const { return m_compressedReplyUnended; }
    static SoapConnection& Of(soap* context);
    // Certificates that the test's servers present are trusted besides the system's; empty for none.
    static void TrustAuthorities(const QString& pemFile);
    // Where SENT.log, RECV.log and TEST.log, the elements of a reply that were skipped, are kept.
    static QString LogFolder();

private:
    static int Send(soap* context, const char* bytes, size_t count);
    static size_t Receive(soap* context, char* bytes, size_t count);
    static int Open(soap* context, const char* endpoint, const char* host, int port);
    static int Post(soap* context, const char* endpoint, const char* host, int port, const char* path,
                    const char* action, std::uint64_t count);
    static int SentAll(soap* context);
    // Whether the kept connection can carry the next call, which the runtime asks before each.
    static int Poll(soap* context);
    // Sends the bytes whole, waiting for the connection as it fills; the runtime's error.
    int transmit(const char* bytes, size_t count);
    // The request's head, held since it was written, goes out.
    int sendHead();
    static int LogSent(soap* context, const char* bytes, size_t count);
    static int CountReceived(soap* context, const char* bytes, size_t count);
    static int LogSkipped(soap* context, const char* tag);
    // Leaves the connection for the next front object to the same server, where it can carry more calls.
    void keepOpen();
    // A connection that another front object left to the same server, still open; else an invalid one.
    int takeKept(const char* endpoint, const char* host, int port);
    // False when the call was cancelled meanwhile, or the time-out passed.
    bool waitFor(int socket, short events, int timeoutSeconds);

    soap* m_soap;
    int m_wake = -1;
    std::atomic<bool> m_cancelled = false;
    // Whether the wake-up was signalled since the last call began.
    std::atomic<bool> m_woken = false;
    int (*m_send)(soap*, const char*, size_t) = nullptr;
    size_t (*m_receive)(soap*, char*, size_t) = nullptr;
    int (*m_open)(soap*, const char*, const char*, int) = nullptr;
    int (*m_post)(soap*, const char*, const char*, int, const char*, const char*, std::uint64_t) = nullptr;
    int (*m_finalSend)(soap*) = nullptr;
    int (*m_poll)(soap*) = nullptr;
    // A request's head is held from its first byte until the body's first block goes out with it; whole
    // once its blank line has come.
    bool m_holdingHead = false;
    bool m_headWhole = false;
    std::string m_head;
    bool m_logs = false;
    std::string m_sent;
    std::string m_received;
    std::string m_skipped;
    size_t m_sentLeftOut = 0;
    size_t m_receivedLeftOut = 0;
    std::uint64_t m_replyBytes = 0;
    std::uint64_t m_replyLimit = kLongestReply;
    bool m_replyTooLong = false;
    bool m_compressedReplyUnended = false;
    // The buffer that the runtime last read into, as it was first handed over.
    bool m_freshRead = false;
    const char* m_handedFrom = nullptr;
    const char* m_handedTo = nullptr;
    std::string m_proxyHost, m_proxyUser, m_proxyPassword;
    unsigned short m_proxyPort = 0;
    // The certificates that a secure connection of this context is checked against.
    std::string m_trusted;
    long m_connectTimeout = 30;
    long m_receiveTimeout = 600;
    bool m_boundAsAWhole = false;
    bool m_callOutlasted = false;
    // Of the call under way, where calls are bounded as a whole.
    std::chrono::steady_clock::time_point m_callDeadline = std::chrono::steady_clock::time_point::max();
};

} // namespace Web
