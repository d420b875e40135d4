/*
 * Runs the sync service as a process on the loopback address, with mishaps that a test can order
 * on the command line. main opens the store, builds the service and accepts connections; each gets
 * a copy of the listener's soap context and a detached thread. There Serve loops over the
 * connection's requests: ReadRequest fills the message, Mishaps may hold, refuse or spoil it, the
 * service answers, and Send writes the reply. The soap callbacks reach the request's state through
 * context->user, which points at the Upload in Serve's frame.
 */
#include "RequestReader.h"
#include "SyncService.h"
#include "SyncStore.h"

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <stdsoap2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

// Added to by the connections' threads while the service reads it through the pointer in its
// options, hence atomic. A request is added after its answer is sent, so an answer that tells this
// time can't include its own.
std::atomic<long long> gHandlingMicroseconds = 0;
// Numbers the requests across all connections, so that no two uploads get the same file name.
std::atomic<long long> gRequests = 0;
std::atomic<long long> gConnections = 0;

// What the soap callbacks need to know of the connection's current request. One serves the whole
// connection, so Serve renews the file's name and the received flag before it reads the next
// request.
struct Upload {
    QString file;
    FILE* stream = nullptr;
    // Stays true once the stream is closed: it tells Serve that there is a file to hand to the
    // service and to delete afterwards.
    bool received = false;
    // What was taken from the connection to be read again by the runtime, from `replayed` on.
    std::string replay;
    size_t replayed = 0;
    size_t (*receive)(soap*, char*, size_t) = nullptr;
    // An answer cut off: the bytes still to be sent of it, and how they are sent.
    size_t sendable = 0;
    int (*send)(soap*, const char*, size_t) = nullptr;
};

void* WriteOpen(soap* context, void*, const char*, const char*, const char*, enum soap_mime_encoding)
{
    auto* upload = static_cast<Upload*>(context->user);
    // There is one file for a request, so an attachment that begins while another is still being
    // written gets no handle.
    if (upload->stream)
        return nullptr;
    upload->stream = std::fopen(QFile::encodeName(upload->file).constData(), "wb");
    upload->received = upload->stream != nullptr;
    return upload->stream;
}

int Write(soap*, void* handle, const char* bytes, size_t count)
{
    return std::fwrite(bytes, 1, count, static_cast<FILE*>(handle)) == count ? SOAP_OK : SOAP_EOF;
}

void WriteClose(soap* context, void* handle)
{
    std::fclose(static_cast<FILE*>(handle));
    // Cleared so that WriteOpen takes the attachment of the connection's next request.
    static_cast<Upload*>(context->user)->stream = nullptr;
}

void* ReadOpen(soap*, void* handle, const char*, const char*, const char*)
{
    // The handle is the stream that Send has already opened; the runtime reads it through Read and
    // hands it to ReadClose, which closes it.
    return handle;
}

size_t Read(soap*, void* handle, char* bytes, size_t count)
{
    return std::fread(bytes, 1, count, static_cast<FILE*>(handle));
}

void ReadClose(soap*, void* handle)
{
    std::fclose(static_cast<FILE*>(handle));
}

size_t Replay(soap* context, char* bytes, size_t count)
{
    auto* upload = static_cast<Upload*>(context->user);
    // Once the kept bytes are used up, or if there were none, reading goes on from the connection
    // itself.
    if (upload->replayed == upload->replay.size())
        return upload->receive(context, bytes, count);
    const size_t taken = std::min(count, upload->replay.size() - upload->replayed);
    std::memcpy(bytes, upload->replay.data() + upload->replayed, taken);
    upload->replayed += taken;
    return taken;
}

// The request whose head the runtime has read. A plain body of its length is read whole and then by our own
// reader where that can; the runtime reads the rest, and what our reader left, which it is given again as it
// came.
bool ReadRequest(soap* context, QMWebSync::request& message, RequestReader::Contents& contents)
{
    constexpr ULONG64 kLongestRead = 256 << 20;
    // Our reader needs a body whose length is known and whose bytes are the document itself, so
    // chunked, MIME, DIME and compressed bodies go to the runtime. So does one of more than 256
    // MB, which would have to be held in memory whole.
    const bool plain = (context->mode & SOAP_IO) != SOAP_IO_CHUNK &&
                       !(context->mode & (SOAP_ENC_MIME | SOAP_ENC_DIME | SOAP_ENC_ZLIB)) &&
                       !context->ahead && context->length > 0 && context->length <= kLongestRead &&
                       context->bufidx <= context->buflen;
    auto* upload = static_cast<Upload*>(context->user);
    if (plain) {
        // The runtime read the head in blocks, so the beginning of the body may lie in its buffer
        // already. It is copied and bufidx stays where it is, so that the runtime can still read
        // the same bytes from there.
        std::string document(context->buf + context->bufidx, context->buflen - context->bufidx);
        const size_t buffered = document.size();
        char block[1 << 16];
        while (document.size() < context->length) {
            // Asks for no more than the body still lacks, since what follows on the connection
            // belongs to the next request.
            const size_t count = context->frecv(
                context, block, std::min<size_t>(sizeof block, context->length - document.size()));
            // The connection ended or failed early; the length then doesn't match, and the runtime
            // is left to report it.
            if (count == 0)
                break;
            document.append(block, count);
        }
        if (document.size() == context->length && RequestReader(context, document).read(message, contents)) {
            // The body was read past the runtime, so its buffer is marked as used up. Otherwise
            // the next request on this connection would begin with this body's bytes.
            context->bufidx = context->buflen;
            context->part = SOAP_END;
            return true;
        }
        // Our reader may have filled in a part before it gave up, and the runtime must start from
        // an empty message.
        message = QMWebSync::request();
        contents.clear();
        // Of a body of 5000 bytes with 1200 in the runtime's buffer, the other 3800 were taken
        // from the connection. Those alone are replayed, as the runtime still has the first 1200.
        upload->replay = document.substr(buffered);
        upload->replayed = 0;
        upload->receive = context->frecv;
        context->frecv = Replay;
    }
    const bool read = message.soap_get(context, "request", nullptr) && !soap_end_recv(context);
    if (plain) {
        // Replay mustn't outlast the request: at the next one it would be saved as the function to
        // receive with, and would then call itself.
        context->frecv = upload->receive;
        upload->replay = {};
    }
    return read;
}

bool WritesReferences(const QMWebSync::request& message)
{
    // A request counts once however many references it writes, and one without any functions
    // doesn't count.
    return message.fn_ && std::ranges::any_of(*message.fn_, [](const QMWebSync::fn& each) {
               return each.name == "ReferenceStore.createReference" ||
                      each.name == "ReferenceStore.updateReference";
           });
}

// Once references have been written that many times, holds every request, neither carried out nor answered,
// until the file "gate-open" is in the data folder; what it held is then dropped unanswered, as by a server
// that went away, so that a client that gave it up meanwhile has sent nothing of it. Later requests are
// answered. The file "gate-holding" says that a request is held.
class Gate {
public:
    // With a count of 2, two requests that write references pass, and the next request of any kind
    // is held. With 0 the first request is held, and a negative count holds none.
    Gate(int writesBeforeHold, const QString& data)
        : m_writesBeforeHold(writesBeforeHold), m_open(data + "/gate-open"), m_holding(data + "/gate-holding")
    {
    }

    // False for a request that was held, which is to go unanswered.
    bool pass(const QMWebSync::request& message)
    {
        if (m_writesBeforeHold < 0 || m_opened)
            return true;
        // This comes before the counting below, so the request that reaches the count still
        // passes, and the hold begins with the one after it.
        if (m_writes >= m_writesBeforeHold) {
            // Noted before the wait: a request that finds the file there already wasn't held and
            // is answered as usual.
            const bool held = !QFile::exists(m_open);
            if (held)
                QFile(m_holding).open(QIODevice::WriteOnly);
            while (!QFile::exists(m_open))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // From now on the file isn't looked for, so removing it doesn't close the gate again.
            m_opened = true;
            return !held;
        }
        if (WritesReferences(message))
            ++m_writes;
        return true;
    }

private:
    const int m_writesBeforeHold;
    const QString m_open;
    const QString m_holding;
    // Atomic, as the threads of all connections go through the same gate.
    std::atomic<int> m_writes = 0;
    std::atomic<bool> m_opened = false;
};

// Sends the answer's first bytes, and then fails as a connection broken off.
int SendCut(soap* context, const char* bytes, size_t count)
{
    auto* upload = static_cast<Upload*>(context->user);
    // With 400 bytes to send, writes of 300 and 700 bytes go out as 300 and 100. The second then
    // fails, and Send reports that to Serve, which closes the connection.
    const size_t taken = std::min(count, upload->sendable);
    upload->sendable -= taken;
    if (taken > 0 && upload->send(context, bytes, taken) != SOAP_OK)
        return SOAP_EOF;
    return taken < count ? SOAP_EOF : SOAP_OK;
}

// Due once: for the request that writes references after that many requests have written them.
class AfterWrites {
public:
    explicit AfterWrites(int writesBefore) : m_writesLeft(writesBefore) {}

    // Once due, or where never, the request isn't read for it.
    bool due(const QMWebSync::request& message)
    {
        // The order of the tests matters, as only a request that writes references may lower the
        // count. From 2, the first such request leaves 1, the second 0, and the third finds 0 and
        // is due. That leaves -1, after which none is due.
        return m_writesLeft >= 0 && WritesReferences(message) && m_writesLeft-- == 0;
    }

private:
    std::atomic<int> m_writesLeft;
};

// How the answer to a request that has been carried out is spoiled: cut off, a fault in its place, the
// answers of its first two references swapped, each of its references refused, or sent seconds late.
enum class Spoil { Cut, Fault, Swap, Refuse, Slow };

// What the server does to a request as a test asks: holds it, answers it with a fault, none of it carried
// out, ends every session before it is carried out, or carries it out and spoils its answer.
struct Mishaps {
    Gate gate;
    AfterWrites fault;
    AfterWrites sessionsEnd;
    AfterWrites spoilAnswer;
    // Applied to the request for which spoilAnswer is due; the other mishaps don't look at it.
    Spoil spoil = Spoil::Cut;
};

// The answer of a request carried out, spoiled as the test asks; false where nothing is to be sent.
bool SpoilAnswer(soap* context, Spoil spoil, QMWebSync::response& reply)
{
    switch (spoil) {
    case Spoil::Cut:
        // The head and the beginning of the body.
        static_cast<Upload*>(context->user)->sendable = 400;
        // The real function is kept for SendCut, which sends through it. It isn't put back, as the
        // cut answer ends the connection.
        static_cast<Upload*>(context->user)->send = context->fsend;
        context->fsend = SendCut;
        return true;
    case Spoil::Fault:
        // The request has been carried out by now, unlike with the fault that Serve sends itself,
        // so a client that sends it again meets its own changes.
        soap_receiver_fault(context, "Server.Unavailable", "The service can't take this now.");
        soap_send_fault(context);
        return false;
    case Spoil::Swap:
        // With fewer than two answers there is nothing to swap, and the reply goes out as it is.
        if (reply.fn_ && reply.fn_->size() > 1)
            std::swap((*reply.fn_)[0], (*reply.fn_)[1]);
        return true;
    case Spoil::Refuse:
        // Only the result codes change: what the request wrote stays in the store, though the
        // client is told that it failed.
        if (reply.fn_)
            for (QMWebSync::fn& each : *reply.fn_)
                each.rc = soap_strdup(context, "ERROR");
        return true;
    // Holds up this connection's thread alone, and counts as handling time.
    case Spoil::Slow: std::this_thread::sleep_for(std::chrono::seconds(3)); return true;
    }
    return true;
}

// Takes what follows the first question mark: "/sync?a=1&b=x%20y" gives a as "1" and b as "x y".
// Where a name comes twice, the last value stays; an address without a question mark gives an
// empty map.
std::map<std::string, std::string> Query(const char* path)
{
    std::map<std::string, std::string> arguments;
    const QString text = QString::fromUtf8(path);
    const qsizetype mark = text.indexOf('?');
    if (mark < 0)
        return arguments;
    for (const auto& [name, value] : QUrlQuery(text.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
        arguments[name.toStdString()] = value.toStdString();
    return arguments;
}

// The answer: its document, and the file that goes with it as an attachment.
int Send(soap* context, QMWebSync::response& reply, const QString& download)
{
    context->encodingStyle = nullptr;
    FILE* file = nullptr;
    QMWebSync::include attachment;
    // A file that can't be opened is left out, and the reply goes without an attachment.
    if (!download.isEmpty() && (file = std::fopen(QFile::encodeName(download).constData(), "rb"))) {
        soap_set_omode(context, SOAP_ENC_MTOM);
        context->fmimereadopen = ReadOpen;
        context->fmimeread = Read;
        context->fmimereadclose = ReadClose;
        attachment.soap_default(context);
        attachment.name = "Stream";
        // With the read callbacks set, this pointer is taken as their handle and not as the bytes,
        // so the file is streamed and needn't fit in memory.
        attachment.xop__Include.__ptr = reinterpret_cast<unsigned char*>(file);
        attachment.xop__Include.__size = static_cast<int>(QFile(download).size());
        attachment.xop__Include.id = soap_strdup(context, "cid:id0");
        attachment.xop__Include.type = soap_strdup(context, "application/octet-stream");
        // The document names the attachment by this id, so the two must be the same.
        attachment.href = attachment.xop__Include.id;
        // The service must have put a function with a map first in a reply that carries a file.
        // The reply now points into this frame, so it can't be written again once Send has
        // returned.
        reply.fn_->front().map_->include_ = &attachment;
    } else {
        // The mode stays with the context from one request to the next, so an answer after a
        // download would otherwise still be sent as multipart.
        soap_clr_omode(context, SOAP_ENC_MTOM);
    }
    reply.soap_serialize(context);
    // The document is gone through twice where the head must give its length: first to count the
    // bytes, then, after the head, to send them. A chunked answer needs no count.
    if (soap_begin_count(context) ||
        ((context->mode & SOAP_IO_LENGTH) && reply.soap_put(context, "response", nullptr)) ||
        soap_end_count(context) || soap_response(context, SOAP_OK) ||
        reply.soap_put(context, "response", nullptr) || soap_end_send(context))
        return context->error;
    return SOAP_OK;
}

void Serve(soap* context, SyncService& service, SyncStore& store, Mishaps& mishaps, const QString& incoming)
{
    Upload upload;
    // The context must not be used once this frame is gone, so it is freed before Serve returns.
    context->user = &upload;
    context->fmimewriteopen = WriteOpen;
    context->fmimewrite = Write;
    context->fmimewriteclose = WriteClose;
    for (;;) {
        soap_begin(context);
        // The context's address and the request's number together name the file, so uploads on
        // several connections don't meet.
        upload.file = incoming + "/" + QString::number(reinterpret_cast<quintptr>(context)) + "-" +
                      QString::number(gRequests++);
        upload.received = false;
        // The ordinary end of a connection too: the client has closed it, or sent nothing until
        // the time ran out.
        if (soap_begin_recv(context))
            break;
        // The server's own time runs from the request's head to the end of its answer.
        QElapsedTimer handling;
        handling.start();
        QMWebSync::request message;
        RequestReader::Contents contents;
        const std::map<std::string, std::string> query = Query(context->path);
        if (!ReadRequest(context, message, contents)) {
            // After a document that couldn't be read it isn't known where the next request would
            // begin, so the connection ends with the fault.
            soap_print_fault(context, stderr);
            soap_send_fault(context);
            break;
        }
        // The mishaps are asked in this order, and a request that one of them ends isn't counted
        // by those after it: one dropped here or answered with the fault below doesn't bring the
        // end of sessions any nearer.
        if (!mishaps.gate.pass(message)) {
            if (upload.received)
                QFile::remove(upload.file);
            break;
        }
        if (mishaps.fault.due(message)) {
            if (upload.received)
                QFile::remove(upload.file);
            soap_receiver_fault(context, "Server.Unavailable", "The service can't take this now.");
            soap_send_fault(context);
            break;
        }
        // The request itself is still carried out, but with a token that the store no longer
        // knows. The lock is let go before the service is called.
        if (mishaps.sessionsEnd.due(message)) {
            std::lock_guard hold(store.lock);
            store.endSessions();
        }
        QMWebSync::response reply;
        QString download;
        service.answer(context, query, message, contents, upload.received ? upload.file : QString(), reply,
                       download);
        // Asked after the request is carried out, so the changes are in the store whatever becomes
        // of the answer.
        if (mishaps.spoilAnswer.due(message) && !SpoilAnswer(context, mishaps.spoil, reply)) {
            if (upload.received)
                QFile::remove(upload.file);
            break;
        }
        const bool failed = Send(context, reply, download) != SOAP_OK;
        // The upload lives only as long as its request: what the service keeps of it must have
        // been taken out of this file by now.
        if (upload.received)
            QFile::remove(upload.file);
        // The reply may use strings from the context's memory, so this is freed after sending, and
        // at every request, or a long connection would go on growing.
        soap_destroy(context);
        soap_end(context);
        gHandlingMicroseconds += handling.nsecsElapsed() / 1000;
        if (failed || !context->keep_alive)
            break;
    }
    // The ways out of the loop that skip the freeing above end here, and the context, which this
    // thread owns, goes with them.
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("The sync service, on 127.0.0.1.");
    options.addHelpOption();
    options.addOption({"port", "The port; 0 for a free one, which is printed.", "port", "0"});
    options.addOption({"data", "The folder of its database and files.", "folder"});
    options.addOption({"account", "Adds an account: e-mail:password.", "account"});
    options.addOption({"certificate", "Answers HTTPS with this certificate and its key, in PEM.", "file"});
    options.addOption({"encoding", "Sends every answer chunked, or compressed with gzip.", "chunked|gzip"});
    options.addOption({"full-sync-before", "Asks clients that synced before this time (ms) for a full sync.",
                       "milliseconds", "0"});
    options.addOption({"recovery-sync-before",
                       "Asks clients that synced before this time (ms) for a recovery sync.", "milliseconds",
                       "0"});
    options.addOption(
        {"refuse-title", "Refuses every reference of this title, and every group of this name.", "title"});
    options.addOption(
        {"registration-errors",
         "Refuses that many sign-ins, as a service does whose account must be registered again.", "count",
         "0"});
    options.addOption(
        {"sign-in-lag", "Answers sign-ins with a time this far (ms) behind.", "milliseconds", "0"});
    options.addOption({"hold-after-writes",
                       "Holds every request once references have been written that many times, until the "
                       "file gate-open is in the data folder, and then drops those it held unanswered; the "
                       "file gate-holding says that one is held.",
                       "count", "-1"});
    options.addOption({"fault-after-writes",
                       "Answers with a fault the request that writes references after that many have.",
                       "count", "-1"});
    options.addOption({"end-sessions-after-writes",
                       "Ends every session before the request that writes references after that many have.",
                       "count", "-1"});
    options.addOption({"spoil-after-writes",
                       "Carries out the request that writes references after that many have, and spoils "
                       "its answer as --spoil says.",
                       "count", "-1"});
    options.addOption({"spoil", "How that answer is spoiled.", "cut|fault|swap|refuse|slow", "cut"});
    options.addOption({"items-first", "Lists a chunk's items before its expunge notices, as a service may."});
    options.addOption(
        {"busy", "Answers every call of this function \"BUSY\", carrying nothing out.", "function"});
    options.addOption({"sync-state-count",
                       "Gives this update count in the sync state in place of the library's, or none.",
                       "count|none"});
    options.addOption({"whole-chunks",
                       "Answers that many chunk requests, and the next ones without their items.", "count",
                       "-1"});
    options.process(application);
    if (!options.isSet("data"))
        options.showHelp(2);

    const QString data = options.value("data");
    // The folders come first, as SQLite makes the database file but not the folder it lies in.
    QDir().mkpath(data + "/files");
    QDir().mkpath(data + "/incoming");
    SyncStore store((data + "/sync.sqlite").toStdString());
    // Split at the first colon, so a password may hold colons itself: "me:p:q" is the account "me"
    // with the password "p:q".
    for (const QString& account : options.values("account"))
        store.addAccount(account.section(':', 0, 0).toStdString(), account.section(':', 1).toStdString());
    std::wstring key, secret;
    CSitePrefs::GetSetting(CSitePrefs::kDevKey, key);
    CSitePrefs::GetSetting(CSitePrefs::kSecret, secret);
    // The options are given by position, so this list must follow the order of the members of
    // SyncService::Options. Several neighbours are numbers, and the compiler wouldn't notice two
    // of them swapped.
    SyncService service(
        store,
        {Common::ToUTF8(key), Common::ToUTF8(secret), data + "/files", &gHandlingMicroseconds, &gConnections,
         options.value("full-sync-before").toLongLong(), options.value("recovery-sync-before").toLongLong(),
         options.value("whole-chunks").toInt(), options.value("refuse-title"),
         options.value("registration-errors").toInt(), options.value("sign-in-lag").toLongLong(),
         options.isSet("items-first"), options.values("busy"), options.value("sync-state-count")});

    // Built in place, as the atomics inside can be neither copied nor moved.
    Mishaps mishaps{Gate(options.value("hold-after-writes").toInt(), data),
                    AfterWrites(options.value("fault-after-writes").toInt()),
                    AfterWrites(options.value("end-sessions-after-writes").toInt()),
                    AfterWrites(options.value("spoil-after-writes").toInt())};
    const std::map<QString, Spoil> spoils{{"cut", Spoil::Cut},
                                          {"fault", Spoil::Fault},
                                          {"swap", Spoil::Swap},
                                          {"refuse", Spoil::Refuse},
                                          {"slow", Spoil::Slow}};
    // Checked first, as the lookup below would throw for an unknown name.
    if (!spoils.contains(options.value("spoil")))
        options.showHelp(2);
    mishaps.spoil = spoils.at(options.value("spoil"));

    soap* listener = soap_new1(SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    soap_set_namespaces(listener, QMWebSync::xrpcNamespaces);
    // Lets a restarted server take the same port while connections of the last run are still
    // winding down.
    listener->bind_flags = SO_REUSEADDR;
    // Sending to a client that has gone then gives an error in that thread instead of a SIGPIPE,
    // which would end the whole process.
    listener->socket_flags = MSG_NOSIGNAL;
    listener->max_keep_alive = 0;
    // In seconds: a connection on which nothing arrives for ten minutes is given up, and its
    // thread ends.
    listener->recv_timeout = 600;
    const QString encoding = options.value("encoding");
    // Set on the listener before any connection is accepted, as each connection's context is a
    // copy of it.
    if (encoding == "chunked")
        soap_set_omode(listener, SOAP_IO_CHUNK);
    else if (encoding == "gzip")
        soap_set_omode(listener, SOAP_ENC_ZLIB);
    else if (!encoding.isEmpty())
        options.showHelp(2);
    const bool secure = options.isSet("certificate");
    // The file holds the certificate and its key.
    if (secure && soap_ssl_server_context(listener, SOAP_SSL_NO_AUTHENTICATION,
                                          QFile::encodeName(options.value("certificate")).constData(),
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        soap_print_fault(listener, stderr);
        return 1;
    }
    if (!soap_valid_socket(soap_bind(listener, "127.0.0.1", options.value("port").toInt(), 100))) {
        soap_print_fault(listener, stderr);
        return 1;
    }
    // With port 0 the system chooses one, so the socket is asked which it got.
    sockaddr_in bound = {};
    socklen_t size = sizeof bound;
    ::getsockname(listener->master, reinterpret_cast<sockaddr*>(&bound), &size);
    std::printf("listening on %d\n", ntohs(bound.sin_port));
    // Into a pipe the line would otherwise stay in the buffer, and whoever started the server
    // would wait for the port.
    std::fflush(stdout);
    for (;;) {
        if (!soap_valid_socket(soap_accept(listener)))
            continue;
        soap* connection = soap_copy(listener);
        // Counted before the TLS handshake, so connections whose handshake fails are in the number
        // too.
        ++gConnections;
        // The thread refers to main's own variables, which is sound because the loop never ends.
        // The folder's name is a temporary and is therefore kept by value. The handshake runs in
        // the thread too, so a slow client doesn't keep others from being accepted.
        std::thread([connection, &service, &store, &mishaps, secure, incoming = data + "/incoming"] {
            if (!secure || soap_ssl_accept(connection) == SOAP_OK)
                Serve(connection, service, store, mishaps, incoming);
            else {
                // Serve frees the context it is given; without a handshake it never gets it, so it
                // is freed here.
                soap_destroy(connection);
                soap_end(connection);
                soap_free(connection);
            }
        }).detach();
        // The accepted socket now belongs to the copy, so the listener forgets it and can't close
        // it while the thread is using it.
        listener->socket = SOAP_INVALID_SOCKET;
    }
}
