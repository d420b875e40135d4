/*
 * Checks what a fetch tells its sink, against servers of the test itself. `Recorder` writes the
 * calls down in order, and `Fetch` gives each test a server and an emptied cookie jar. A test
 * starts an `HttpGet`, lets the event loop run in `wait`, and compares the events: a good reply is
 * `begin`, the bytes and `complete`, while a failure is `failed`, then `begin 0`, then `complete`,
 * even after a `begin 200`. The fetch writes into the sink by reference, so the sink has to
 * outlive it.
 */
#include "foundation/net/HttpGet.h"

#include "foundation/net/SharedCookies.h"
#include "support/MemoryPeak.h"
#include "support/web/HostileWeb.h"
#include "support/web/LoopbackHttpServer.h"

#include <QTest>

#include <zlib.h>

namespace {

using Reply = LoopbackHttpServer::Reply;

// Writes down what the fetch tells, in order.
struct Recorder : QMURL::HttpGet::Sink {
    void begin(const QMURL::HttpGet::Head& head) override
    {
        events.push_back("begin " + std::to_string(head.status));
        this->head = head;
        // A failure after `begin 200` is followed by `begin 0`, which empties the body again: what
        // came before the failure doesn't count as an answer.
        body.clear();
    }
    void receive(QByteArrayView bytes) override
    {
        // Counted over the whole fetch and not reset by `begin`, so a failed reply still shows how
        // much arrived.
        received += bytes.size();
        if (keepBody)
            body += bytes.toByteArray();
    }
    bool mayRedirect(const QString& url) override
    {
        events.push_back("redirect " + url.toStdString());
        return allowRedirects;
    }
    void failed(const QString& description) override
    {
        events.push_back("failed");
        failure = description;
    }
    void complete() override
    {
        events.push_back("complete");
        done = true;
    }

    bool wait(int timeoutMs = 10'000)
    {
        // Runs the event loop until `complete` came, and gives false if the time passes first.
        // `complete` comes after a failure too, so a true result doesn't mean success.
        return QTest::qWaitFor([this] { return done; }, timeoutMs);
    }

    QMURL::HttpGet::Head head;
    QByteArray body;
    qint64 received = 0;
    bool keepBody = true;
    QString failure;
    std::vector<std::string> events;
    bool allowRedirects = true;
    bool done = false;
};

struct Fetch : testing::Test {
    // The jar is shared by the process. A session left by the login test would otherwise turn a
    // later `stranger` into a `member`.
    Fetch() { QMURL::SharedCookies::jar().clear(); }

    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request& request) { return answer(request); }};
    Recorder sink;

    // The second member of a reply is the rest of the status line, with headers after it, each
    // parted by a line break. Paths not named here are answered by whether the session cookie came
    // with the request.
    Reply answer(const LoopbackHttpServer::Request& request)
    {
        const QString path = request.url.path();
        if (path == "/moved")
            return {"", "302 Found\r\nLocation: /landing?x=1"};
        if (path == "/landing")
            return {"%PDF-1.4 ...", "200 OK\r\nContent-Type: Application/PDF; charset=\"UTF-8\"\r\n"
                                    "Content-Disposition: attachment; filename=\"../paper.pdf\""};
        if (path == "/elsewhere")
            return {"", "301 Moved\r\nLocation: file:///etc/passwd"};
        if (path == "/missing")
            return {"<html>gone</html>", "404 Not Found\r\nContent-Type: text/html"};
        if (path == "/login")
            return {"welcome", "200 OK\r\nSet-Cookie: session=s1; Path=/"};
        if (path == "/big")
            return {QByteArray(5000, 'x'), "200 OK"};
        return {request.head.contains("Cookie: session=s1") ? "member" : "stranger", "200 OK"};
    }
};

TEST_F(Fetch, FollowsTheRedirectsThatTheSinkAllows)
{
    QMURL::HttpGet get(server.origin() + "/moved", sink);
    ASSERT_TRUE(sink.wait());
    const std::string landing = server.address("/landing?x=1");
    // The 302 itself is not begun: the sink is asked first, and `begin` tells of the landing page.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"redirect " + landing, "begin 200", "complete"}));
    EXPECT_EQ(sink.head.url.toStdString(), landing);
    // The type and charset are lowered and parted, the quotes taken off, and the file name loses
    // its `../`, so that it can't lead out of a folder.
    EXPECT_EQ(sink.head.contentType, "application/pdf");
    EXPECT_EQ(sink.head.charset, "utf-8");
    EXPECT_EQ(sink.head.fileName, "paper.pdf");
    EXPECT_EQ(sink.body, "%PDF-1.4 ...");
}

TEST_F(Fetch, ARefusedRedirectIsTheAnswerAndTheTargetIsNotAsked)
{
    sink.allowRedirects = false;
    QMURL::HttpGet get(server.origin() + "/moved", sink);
    ASSERT_TRUE(sink.wait());
    EXPECT_EQ(sink.head.status, 302);
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(Fetch, OnlyWebAddressesAreFetched)
{
    QMURL::HttpGet redirected(server.origin() + "/elsewhere", sink);
    ASSERT_TRUE(sink.wait());
    EXPECT_EQ(sink.events, (std::vector<std::string>{"begin 301", "complete"})) << "never asked to follow";

    Recorder local;
    QMURL::HttpGet file("file:///etc/passwd", local);
    ASSERT_TRUE(local.wait());
    EXPECT_EQ(local.events, (std::vector<std::string>{"failed", "begin 0", "complete"}));
    EXPECT_EQ(local.head.url, "file:///etc/passwd");
    EXPECT_TRUE(local.body.isEmpty());
}

TEST_F(Fetch, AnErrorPageIsDeliveredWithItsStatus)
{
    QMURL::HttpGet get(server.origin() + "/missing", sink);
    ASSERT_TRUE(sink.wait());
    EXPECT_EQ(sink.head.status, 404);
    EXPECT_EQ(sink.body, "<html>gone</html>");
}

TEST_F(Fetch, AReplyLongerThanTheBoundFails)
{
    QMURL::HttpGet get(server.origin() + "/big", sink, {.maxBytes = 1000});
    ASSERT_TRUE(sink.wait());
    // No `begin 200` here: 5000 bytes against a bound of 1000 fail before the sink hears of the
    // reply.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"failed", "begin 0", "complete"}));
    EXPECT_TRUE(sink.body.isEmpty());
}

// The bound holds as the bytes arrive, for a reply that says no length too, of which nothing is held
// meanwhile; one that trickles ends at the total time, however often a byte comes.
TEST_F(Fetch, AnEndlessOrTricklingReplyEndsAtItsBounds)
{
    const HostileWeb hostile;
    const std::vector<std::string> failed{"begin 200", "failed", "begin 0", "complete"};
    sink.keepBody = false;
    const MemoryPeak peak;
    // 2 GiB are asked for under the default options, so `maxBytes` has to end it. The sink keeps
    // no body, or its own copy would count in the memory measured.
    QMURL::HttpGet endless(QString::fromStdString(hostile.address("/file?length=0&bytes=2147483648")), sink);
    ASSERT_TRUE(sink.wait(60'000));
    EXPECT_EQ(sink.events, failed);
    EXPECT_EQ(sink.failure, "The reply is larger than can be taken.");
    EXPECT_LE(sink.received, QMURL::HttpGet::Options().maxBytes);
    // 769 MB were held before the bound acted.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), std::uint64_t(32) << 20);

    Recorder trickled;
    QMURL::HttpGet trickle(QString::fromStdString(hostile.address("/trickle?every=100")), trickled,
                           {.totalTimeoutMs = 1000});
    ASSERT_TRUE(trickled.wait());
    EXPECT_EQ(trickled.events, failed);
    EXPECT_EQ(trickled.failure, "The server took too long to send the reply.");
    EXPECT_GT(trickled.received, 1) << "the silence limit never came";
}

// A body that a few kilobytes make into hundreds of megabytes stops being expanded: the reply fails, and what
// came before is no answer. It came as the whole reply, the fetch complete.
TEST_F(Fetch, ACompressedReplyThatExpandsAThousandfoldFails)
{
    const HostileWeb hostile;
    for (const std::string path :
         {"/chunked?gzip=1", "/chunked?gzip=1&bytes=200000000", "/values?count=1&bytes=1000000000&gzip=1"}) {
        SCOPED_TRACE(path);
        Recorder expanded;
        // Made before the fetch, so that its rise covers the expansion. The bound below, 32 << 20,
        // is 32 MiB, far under the 200,000,000 and 1,000,000,000 bytes that two of the addresses
        // ask for.
        const MemoryPeak peak;
        QMURL::HttpGet get(QString::fromStdString(hostile.address(path)), expanded);
        ASSERT_TRUE(expanded.wait(60'000));
        EXPECT_EQ(expanded.events, (std::vector<std::string>{"begin 200", "failed", "begin 0", "complete"}));
        EXPECT_TRUE(expanded.body.isEmpty());
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), std::uint64_t(32) << 20);
    }
}

// A compressed body is expanded by the fetch, which knows where its stream ends: one cut short, which Qt
// took for the whole reply (144 bytes of a PDF of 20,009), fails, and a whole one arrives as it was sent,
// in either form that "deflate" comes in, or in gzip.
TEST_F(Fetch, ACompressedReplyCutShortFailsAndAWholeOneArrives)
{
    QByteArray pdf = "%PDF-1.4\n";
    for (int i = 0; i < 20000; ++i)
        pdf += char((i * 7919) % 251);
    const QByteArray zlib = qCompress(pdf).mid(4); // Without Qt's length before it.
    // A zlib stream is a header of 2 bytes, the deflate data and a checksum of 4. Without these 6
    // it is the raw form that some servers send as "deflate".
    const QByteArray raw = zlib.mid(2, zlib.size() - 6);
    const auto gzip = [](const QByteArray& bytes) {
        z_stream stream = {};
        // 15 is the largest window, and 16 added to it asks zlib for a gzip header and trailer.
        deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(static_cast<qsizetype>(stream.total_out));
        deflateEnd(&stream);
        return out;
    };
    // A gzip trailer is 8 bytes, so leaving off 9 also cuts the last byte of the compressed data.
    // The empty body counts as whole: with no stream begun there is none cut short.
    const struct {
        QByteArray body;
        const char* encoding;
        bool whole;
    } cases[] = {
        {zlib.left(zlib.size() / 2), "deflate", false},
        {gzip(pdf).left(gzip(pdf).size() - 9), "gzip", false},
        {zlib, "deflate", true},
        {raw, "deflate", true},
        {gzip(pdf), "gzip", true},
        {"", "gzip", true},
    };
    for (const auto& [body, encoding, whole] : cases) {
        SCOPED_TRACE(std::string(encoding) + " of " + std::to_string(body.size()));
        LoopbackHttpServer compressed([&](const LoopbackHttpServer::Request&) {
            return Reply{body, "200 OK\r\nContent-Type: application/pdf\r\nContent-Encoding: " +
                                   QByteArray(encoding)};
        });
        Recorder fetched;
        QMURL::HttpGet get(QString::fromStdString(compressed.address("/paper.pdf")), fetched);
        ASSERT_TRUE(fetched.wait());
        if (whole) {
            EXPECT_EQ(fetched.events, (std::vector<std::string>{"begin 200", "complete"}));
            EXPECT_EQ(fetched.body, body.isEmpty() ? QByteArray() : pdf);
        } else {
            EXPECT_EQ(fetched.events,
                      (std::vector<std::string>{"begin 200", "failed", "begin 0", "complete"}));
        }
    }
}

TEST_F(Fetch, AReplyCutShortOfItsLengthFails)
{
    const HostileWeb hostile;
    // Small and large: the end may come with the last bytes or after they were read.
    for (const long long cut : {2000LL, 3LL << 20}) {
        Recorder cutShort;
        cutShort.keepBody = false;
        QMURL::HttpGet get(QString::fromStdString(hostile.address("/file?bytes=" + std::to_string(cut * 2) +
                                                                  "&cut=" + std::to_string(cut))),
                           cutShort);
        ASSERT_TRUE(cutShort.wait());
        EXPECT_EQ(cutShort.events, (std::vector<std::string>{"begin 200", "failed", "begin 0", "complete"}))
            << cut;
    }
}

TEST_F(Fetch, AnUnreachableServerFailsOnce)
{
    LoopbackHttpServer closed([](const auto&) { return Reply{.status = ""}; });
    const QString address = closed.origin() + "/x";
    // The limit of 300 ms lies well inside the ten seconds that `wait` allows, so a silent server
    // can't outlast the test.
    QMURL::HttpGet get(address, sink, {.transferTimeoutMs = 300});
    ASSERT_TRUE(sink.wait());
    EXPECT_EQ(sink.events, (std::vector<std::string>{"failed", "begin 0", "complete"}));
}

TEST_F(Fetch, CookiesAreKeptForTheNextFetch)
{
    {
        // Ends before the second fetch starts, so the cookie can come only from the shared jar.
        QMURL::HttpGet get(server.origin() + "/login", sink);
        ASSERT_TRUE(sink.wait());
    }
    Recorder second;
    QMURL::HttpGet get(server.origin() + "/page", second);
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.body, "member");
}

TEST_F(Fetch, ACancelledFetchTellsNothingMore)
{
    auto get = std::make_unique<QMURL::HttpGet>(server.origin() + "/page", sink);
    get->cancel();
    // Gives a reply that was under way time to arrive. Not even `complete` comes after a cancel,
    // so waiting for it would run to its limit.
    QTest::qWait(200);
    EXPECT_TRUE(sink.events.empty());
}

} // namespace
