// Web-service calls against the sync server on this machine, which reports the time it spent answering:
// 1,000 small calls on one front object, over HTTP and HTTPS, made as a sync makes them, on a thread other
// than the main thread, against that time plus a loopback round trip each; then a 50 MB attachment up and
// down, against curl sending and fetching the same bytes, and the memory that the transfer took. Before them,
// the request of a batch of 100 references with their fields, written into memory as an upload writes it.

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/sync/SyncOperations.h"
#include "web/sync/SyncSoapServer.h"
#include "web/sync/SyncTransport.h"

#include "foundation/record/QMRecord.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>
#include <thread>

#include <time.h>

using namespace QMWebSync;

namespace {

constexpr int kCalls = 1000;
// The product is 52,428,800 bytes, a multiple of four, so the fill in 32-bit words below covers
// the whole buffer.
constexpr qint64 kAttachmentBytes = 50LL * 1024 * 1024;
constexpr const char* kUser = "bench@example.invalid";
constexpr const char* kPassword = "bench";

// Runs the sync server as a child process for as long as the object lives. Once the constructor
// returns, the server has printed its first line and the port and address are set.
class Server {
public:
    Server(const CPath& data, const QString& certificate = {})
    {
        // Port 0 has the system pick a free port, so a run can't collide with one in use; the real
        // number is read from the server's output.
        QStringList arguments{"--port",       "0",         "--data",
                              data.qstring(), "--account", QString(kUser) + ":" + kPassword};
        if (!certificate.isEmpty())
            arguments << "--certificate" << certificate;
        m_process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/sync_server"), arguments);
        if (!m_process.waitForReadyRead(20000))
            throw std::runtime_error("the sync server did not start");
        // Takes everything from the third word on: a line such as "a b 5123" gives 5123, with the
        // line's end trimmed off.
        port = QString(m_process.readLine()).section(' ', 2).trimmed().toInt();
        // The host is the numeric address because the HTTPS certificate names 127.0.0.1. The query
        // already has its first parameter, so SignIn can append the token with "&".
        address = (certificate.isEmpty() ? "http" : "https") + std::string("://127.0.0.1:") +
                  std::to_string(port) +
                  "/qmwservices/xrpc?clientid=" + CSitePrefs::Utf8Setting(CSitePrefs::kClientId);
    }
    ~Server()
    {
        m_process.kill();
        // Killing only sends the signal; the wait lets the process end before its QProcess is
        // destroyed.
        m_process.waitForFinished();
    }

    // The server's own time in milliseconds, and its connections so far; curl asks.
    std::pair<double, long long> spent() const
    {
        QProcess curl;
        // A separate process asks, so the question doesn't go over the connection being measured.
        // With -k, curl accepts the certificate of the bench's own authority, which it doesn't
        // know.
        curl.start("curl", {"-s", "-k", "-X", "POST", "-H", "Content-Type: text/xml", "--data",
                            "<request><fn name=\"Diagnostics.getServerTime\"><list/></fn></request>",
                            QString::fromStdString(address)});
        curl.waitForFinished(30000);
        const QByteArray reply = curl.readAllStandardOutput();
        const auto value = [&](const QByteArray& name) {
            const qsizetype at = reply.indexOf("name=\"" + name + "\">");
            // The 8 is the length of name=" and "> together. For name="connections">12< the text
            // is cut 11 + 8 = 19 characters after the match, leaving 12 before the next "<". A
            // name that isn't in the reply counts as 0.
            return at < 0 ? 0LL : reply.mid(at + name.size() + 8).split('<').front().toLongLong();
        };
        return {value("microseconds") / 1000.0, value("connections")};
    }

    int port = 0;
    std::string address;

private:
    QProcess m_process;
};

// Authenticates against the plain address, then puts the token from the reply into the address
// that the bag holds. Later calls with the same bag, and curl, which reads the address back from
// it, are signed in that way.
CBasePtr<Transfer::ITransferDetails> SignIn(const std::string& address)
{
    auto bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, address.c_str());
    bag->SetInfo(Transfer::akUser, kUser);
    bag->SetInfo(Transfer::akPassword, kPassword);
    CSyncSoapServer sync;
    response reply;
    sync.Call(Operation::Authenticate, bag, reply);
    std::string token;
    for (const val& each : *reply.fn_->front().map_->val_)
        if (each.name == "authenticationToken")
            token = Common::ToUTF8(each.__item);
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, (address + "&authToken=" + token).c_str());
    return bag;
}

// The processor time that this thread has taken so far, in milliseconds.
double ThreadProcessorMilliseconds()
{
    // This clock counts the calling thread alone, so both readings of a difference must be made on
    // the thread being measured.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The mean time of a small message there and back on the loopback, in milliseconds.
double LoopbackRoundTrip()
{
    QTcpServer echo;
    // Listening starts before the client thread does, so its connection can't be refused, and the
    // port is known by then.
    echo.listen(QHostAddress::LocalHost);
    const quint16 port = echo.serverPort();
    std::thread client([port] {
        // The socket is made inside the thread that uses it, as Qt's sockets belong to one thread.
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", port);
        socket.waitForConnected();
        for (int i = 0; i < 200; ++i) {
            socket.write(QByteArray(200, 'x'));
            socket.waitForBytesWritten();
            // TCP may deliver an answer in pieces, so the next message waits until all 200 bytes
            // are back; five silent seconds end the wait.
            while (socket.bytesAvailable() < 200 && socket.waitForReadyRead(5000)) {
            }
            socket.readAll();
        }
    });
    echo.waitForNewConnection(5000);
    QTcpSocket* peer = echo.nextPendingConnection();
    QElapsedTimer timer;
    // The clock starts once the connection has been taken, so making it isn't part of the mean.
    timer.start();
    qint64 echoed = 0;
    // The client sends 200 messages of 200 bytes, so the echo is done at 40,000 bytes, however
    // they were split on the way.
    while (echoed < 200 * 200 && peer->waitForReadyRead(5000)) {
        const QByteArray bytes = peer->readAll();
        echoed += bytes.size();
        peer->write(bytes);
        peer->waitForBytesWritten();
    }
    // Nanoseconds to milliseconds, then per message: 10,000,000 ns in all is 10 ms, or 0.05 ms for
    // each.
    const double ms = timer.nsecsElapsed() / 1e6 / 200;
    client.join();
    return ms;
}

// The calls of a sync, which makes them one after another on a thread of the pool, each on that thread; then
// as many from the main thread, which hands each to a thread of the pool and waits for it, for the window.
void MeasureCalls(Bench& bench, const char* name, const Server& server, double roundTripMs)
{
    auto bag = SignIn(server.address);
    // One front object serves both passes, the one on the other thread and the one from the main
    // thread.
    CSyncSoapServer sync;
    const auto calls = [&] {
        for (int i = 0; i < kCalls; ++i) {
            response reply;
            sync.Call(Operation::GetSyncState, bag, reply);
        }
    };
    // The two readings enclose only the pass on the other thread. The calls from the main thread
    // come after the second, so they add nothing to the server's time or the connections reported.
    const auto [serverBefore, connectionsBefore] = server.spent();
    double ms = 0, processorMs = 0;
    // The thread is joined at once, so the results that it writes by reference are complete before
    // they are read.
    std::thread([&] {
        const double processorBefore = ThreadProcessorMilliseconds();
        ms = MillisecondsOf(calls);
        processorMs = ThreadProcessorMilliseconds() - processorBefore;
    }).join();
    const auto [serverAfter, connectionsAfter] = server.spent();
    const double serverMs = serverAfter - serverBefore;
    // The figure's own connection for the server's time counts once.
    bench.report(std::string(name) + ": server's own time", kCalls, serverMs, Bench::kNoTarget, "ms");
    // With 7 connections before and 9 after, one of the two new ones is curl's own for the second
    // reading, which leaves 1, the target.
    bench.report(std::string(name) + ": connections opened", kCalls,
                 double(connectionsAfter - connectionsBefore - 1), 1, "");
    // If the server spent 400 ms and a round trip takes 0.05 ms, the target is 1.3 * 400 + 1000 *
    // 0.05 = 570 ms.
    bench.report(std::string(name) + ": calls, measured by the caller", kCalls, ms,
                 1.3 * serverMs + kCalls * roundTripMs, "ms");
    // What the calls cost the caller's processor, the kernel's part included: unlike their time, it doesn't
    // wait for the server, nor for a processor to take up a thread that the answer woke.
    bench.report(std::string(name) + ": processor time of the caller", kCalls, processorMs, Bench::kNoTarget,
                 "ms");
    // The calls run here, while the arguments of the report are evaluated.
    bench.report(std::string(name) + ": calls from the main thread", kCalls, MillisecondsOf(calls),
                 Bench::kNoTarget, "ms");
}

// What curl took, writing what it received to the file, as the download does.
QString CurlTime(const QStringList& arguments, const QString& output)
{
    QProcess curl;
    // The body goes to the output file, so standard output holds nothing but the time, in seconds;
    // the callers multiply it by 1000.
    curl.start("curl", QStringList{"-s", "-o", output, "-w", "%{time_total}"} + arguments);
    curl.waitForFinished(120000);
    return QString::fromUtf8(curl.readAllStandardOutput());
}

void MeasureAttachment(Bench& bench, const Server& server, const CPath& folder)
{
    QByteArray bytes(kAttachmentBytes, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString file = (folder / "attachment.bin").qstring();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the attachment");
    out.write(bytes);
    out.close();
    // The buffer is given back before memory is measured. Left allocated, it would raise the
    // starting figure by 50 MB, and a later release could hide what the transfer takes.
    bytes.clear();
    bytes.squeeze();

    auto bag = SignIn(server.address);
    // The bag is given the address of this map, which stays in scope for all the calls made with
    // the bag. Its one record is empty: the attachment only needs a reference to belong to.
    RecordMap records{{"1", CSyncChunk{}}};
    bag->SetInfo(Transfer::kRecordMap, &records);
    std::wstring reference, resource;
    {
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::CreateReference, bag, reply);
        // The first value of the reply is taken as the new reference's identifier, and copied out
        // because the reply ends with this block.
        reference = reply.fn_->front().map_->val_->front().__item;
    }
    bag->SetInfo(Transfer::kFileName, L"attachment.bin");
    bag->SetInfo(Transfer::kReferenceGUID, reference.c_str());
    bag->SetInfo(Transfer::kFileData, file.toStdWString().c_str());

    // The peak is reset before the upload and read after the download, so the one figure covers
    // both transfers, less what was resident at the start.
    ResetPeakMemory();
    const double before = ResidentMegabytes();
    const double uploadMs = MillisecondsOf([&] {
        // The front object is made inside the timed part, so whatever it sets up for its first
        // call counts, as it does for curl, which starts anew each time.
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::CreateFileResource, bag, reply);
        for (const val& each : *reply.fn_->front().map_->val_)
            if (each.name == "guid")
                resource = each.__item;
    });
    // The download asks for the resource that the upload has just created, so the upload must come
    // first.
    bag->SetInfo(Transfer::kGUID, resource.c_str());
    const double downloadMs = MillisecondsOf([&] {
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::GetFileResourceData, bag, reply);
    });
    const double memory = PeakResidentMegabytes() - before;
    // The download lands in the client's download folder, where a sync would take it into the library.
    const QString downloaded = DownloadFolder() + "/" + QString::fromStdWString(resource);
    const qint64 received = QFileInfo(downloaded).size();
    // The file is removed before the size is checked, so a failed run leaves none behind either. A
    // missing file has size 0 and fails the check too.
    QFile::remove(downloaded);
    if (received != kAttachmentBytes)
        throw std::runtime_error("the attachment did not come back whole");

    // curl sends the same bytes as the same message, and fetches them back.
    std::string url;
    // This is the address with the token in it, so curl's requests are signed in as the client's
    // are.
    bag->GetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, url);
    const QString body = (folder / "upload.body").qstring();
    QFile message(body);
    if (!message.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write curl's message");
    // The first part is the request, whose cid:id0 refers to the second part by its Content-ID;
    // the file's bytes follow as that part. The boundary "b" and the root's name must match the
    // Content-Type header given to curl below.
    message.write("--b\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\"\r\n"
                  "Content-Transfer-Encoding: binary\r\nContent-ID: <root>\r\n\r\n"
                  "<request><fn name=\"ReferenceStore.createFileResource\"><list><map name=\"fileResource\">"
                  "<include name=\"Stream\" href=\"cid:id0\"><xop:Include "
                  "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:id0\"/></include>"
                  "<val name=\"name\">curl.bin</val><val name=\"referenceGuid\">" +
                  QString::fromStdWString(reference).toUtf8() +
                  "</val></map></list></fn></request>\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                  "Content-Transfer-Encoding: binary\r\nContent-ID: <id0>\r\n\r\n");
    QFile source(file);
    source.open(QIODevice::ReadOnly);
    // Copied 1 MiB at a time, 50 pieces in all, so the file isn't held in memory whole.
    while (!source.atEnd())
        message.write(source.read(1 << 20));
    message.write("\r\n--b--\r\n");
    // Closing writes out what QFile still buffers; curl opens the file by name and would otherwise
    // miss the end.
    message.close();
    // The option --data-binary sends the file as it is, where --data would strip its line breaks
    // and damage the message.
    const double curlUploadMs =
        1000 * CurlTime({"-X", "POST", "-H",
                         "Content-Type: multipart/related; boundary=\"b\"; type=\"application/xop+xml\"; "
                         "start=\"<root>\"; start-info=\"text/xml\"",
                         "--data-binary", "@" + body, QString::fromStdString(url)},
                        "/dev/null")
                   .toDouble();
    const double curlDownloadMs =
        1000 *
        CurlTime({"-X", "POST", "-H", "Content-Type: text/xml", "--data",
                  "<request><fn name=\"ReferenceStore.getFileResourceData\"><list><val name=\"guid\">" +
                      QString::fromStdWString(resource) + "</val></list></fn></request>",
                  QString::fromStdString(url)},
                 (folder / "curl.download").qstring())
            .toDouble();

    bench.report("50 MB attachment: curl sends it", 1, curlUploadMs, Bench::kNoTarget, "ms");
    // The targets are relative to curl on the same machine: if curl took 80 ms, the client may
    // take 160.
    bench.report("50 MB attachment: upload", 1, uploadMs, 2 * curlUploadMs, "ms");
    bench.report("50 MB attachment: curl fetches it", 1, curlDownloadMs, Bench::kNoTarget, "ms");
    bench.report("50 MB attachment: download", 1, downloadMs, 2 * curlDownloadMs, "ms");
    bench.report("50 MB attachment: memory of both", 1, memory, 100, "MB");
}

void MeasureReferenceBatch(Bench& bench)
{
    constexpr int kReferences = 100;
    constexpr Field kFields[] = {Field::Author,   Field::Year,     Field::Title, Field::SecondaryTitle,
                                 Field::Volume,   Field::Number,   Field::Pages, Field::Doi,
                                 Field::Keywords, Field::Abstract, Field::Url};
    RecordMap records;
    for (int index = 0; index < kReferences; ++index) {
        const QMRecord sample = SampleRecord(index);
        CSyncChunk& record = records[std::to_string(index)];
        // The large number keeps the last group at twelve digits: index 7 gives 100000000007.
        record.guid = "00000000-0000-0000-0000-" + std::to_string(100'000'000'000 + index);
        record.biblioContentUpdated = "1";
        for (const Field field : kFields)
            record.fields[static_cast<int>(field)] = sample.GetField(field).text();
    }
    soap* context = soap_new1(SOAP_C_UTFSTRING);
    soap_set_namespaces(context, xrpcNamespaces);
    context->encodingStyle = nullptr;
    soap_set_omode(context, SOAP_IO_STORE);
    // The send callback drops the bytes and reports success, so the timing covers building and
    // storing the message, with no network in it.
    context->fsend = [](soap*, const char*, size_t) { return SOAP_OK; };
    bench.timeMedian(
        "a batch of 100 references written as its request", kReferences, Bench::kNoTarget, 51, [&] {
            request message;
            const std::string calls = WriteReferenceCalls(Operation::CreateReference, records);
            // Each step returns 0 on success, and the first that fails skips the rest.
            if (soap_begin_send(context) || _put_request(context, message, calls) || soap_end_send(context))
                throw std::runtime_error("the request could not be written");
            // Both run after each message, so the memory of 51 runs doesn't pile up on the one
            // context. gSOAP wants the C++ objects destroyed before the remaining data is freed.
            soap_destroy(context);
            soap_end(context);
        });
    soap_free(context);
}

// A certificate authority and a certificate for 127.0.0.1, made with the openssl tool.
QString MakeCertificates(const CPath& folder)
{
    const auto path = [&](const char* name) { return (folder / name).qstring(); };
    const auto run = [](const QStringList& arguments) {
        QProcess tool;
        tool.start("openssl", arguments);
        // The wait also returns false when the tool couldn't be started, so a machine without
        // openssl ends here.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            throw std::runtime_error("openssl failed");
    };
    // The authority signs itself. With -nodes its key is stored without a passphrase, so nothing
    // stops to ask for one.
    run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
         "-subj", "/CN=Bench Authority", "-keyout", path("ca.key"), "-out", path("ca.pem")});
    run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
         "/CN=127.0.0.1", "-keyout", path("server.key"), "-out", path("server.csr")});
    QFile extensions(path("server.ext"));
    extensions.open(QIODevice::WriteOnly);
    // The address has to be among the certificate's alternative names, as an IP entry, for a
    // client that checks the host to accept 127.0.0.1.
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    extensions.close();
    run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
         "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.crt")});
    QFile joined(path("server.pem")), certificate(path("server.crt")), key(path("server.key"));
    joined.open(QIODevice::WriteOnly);
    certificate.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    // The server takes a single file, so the key and its certificate are joined into one.
    joined.write(key.readAll() + certificate.readAll());
    // The client in this process must trust the authority before its first HTTPS call.
    Web::SoapConnection::TrustAuthorities(path("ca.pem"));
    return path("server.pem");
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    QCoreApplication application(argc, argv);
    MeasureReferenceBatch(bench);
    // Measured before the calls, since their target is computed from it.
    const double roundTripMs = LoopbackRoundTrip();
    bench.report("loopback round trip", 1, roundTripMs, Bench::kNoTarget, "ms");
    {
        // The block ends this server before the HTTPS one starts, so the two don't compete for the
        // processor.
        Server server(bench.folder() / "http");
        MeasureCalls(bench, "HTTP", server, roundTripMs);
        MeasureAttachment(bench, server, bench.folder());
    }
    {
        const QString certificate = MakeCertificates(bench.folder());
        Server server(bench.folder() / "https", certificate);
        MeasureCalls(bench, "HTTPS", server, roundTripMs);
    }
    return bench.exitCode();
}
