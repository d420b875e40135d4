#include "foundation/net/URLDownload.h"
#include "foundation/text/Utf8.h"

#include "support/TemporaryFolder.h"
#include "support/web/HostileWeb.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

struct Download : testing::Test {
    Download()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QIODevice::readyRead, [this, socket] {
                socket->write(response);
                socket->disconnectFromHost();
            });
        });
    }

    QMURL::Download serving(const QByteArray& head, int announcedLength = 3)
    {
        response =
            "HTTP/1.1 " + head + "\r\nContent-Length: " + QByteArray::number(announcedLength) + "\r\n\r\nnew";
        return {L"http://127.0.0.1:" + std::to_wstring(server.serverPort()) + L"/File.ris?x=1", target};
    }

    QTcpServer server;
    QByteArray response;
    TemporaryFolder folder;
    CPath target = folder.write("file.ris", "old");
};

TEST_F(Download, ReplacesTheTargetOnlyOnSuccess)
{
    EXPECT_FALSE(QMURL::DownloadURL(serving("200 OK", 1000)));
    EXPECT_FALSE(QMURL::DownloadURL(serving("404 Not Found\r\nContent-Type: Text/HTML; charset=utf-8")));
    EXPECT_FALSE(QMURL::DownloadURL({L"no address", target}));
    EXPECT_EQ(ContentsOf(target), "old");
    EXPECT_EQ(QDir(folder.path().qstring()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_EQ(QMURL::DownloadURL(serving("200 OK")).file, target);
    EXPECT_EQ(ContentsOf(target), "new");
}

TEST_F(Download, ASuggestedNameStaysInTheFolderAndReplacesNothing)
{
    const CPath sibling = folder.write("other.txt", "mine");
    const auto result =
        QMURL::DownloadURL(serving("200 OK\r\nContent-Disposition: attachment; filename=\"../other.txt\""));
    EXPECT_EQ(result.file.utf8(), (folder / "other 2.txt").utf8());
    EXPECT_EQ(ContentsOf(sibling), "mine");
}

// A server that trickles a byte at a time, never silent for long, is given up at the download's total time,
// and what came is kept nowhere.
TEST_F(Download, ATricklingReplyEndsAtItsTotalTime)
{
    const HostileWeb hostile;
    const auto result =
        QMURL::DownloadURL({.address = Common::UTF8ToWide(hostile.address("/trickle?every=100")),
                            .target = target,
                            .totalTimeoutMs = 1000});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, L"The server took too long to send it.");
    EXPECT_EQ(ContentsOf(target), "old");
}

// A compressed body that expands a thousandfold fails the download, and leaves the target as it was: one
// whose chunks never ended held the download for good, with no total time given.
TEST_F(Download, ACompressedReplyThatExpandsAThousandfoldFailsAtOnce)
{
    const HostileWeb hostile;
    for (const std::string path : {"/chunked?gzip=1", "/chunked?gzip=1&bytes=200000000"}) {
        SCOPED_TRACE(path);
        const auto result =
            QMURL::DownloadURL({.address = Common::UTF8ToWide(hostile.address(path)), .target = target});
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, L"The server's reply could not be expanded, or was cut short.");
        EXPECT_EQ(ContentsOf(target), "old");
    }
}

// A compressed body whose stream was cut short, which Qt took for the whole file, fails and leaves the target
// as it was; a whole one arrives expanded.
TEST_F(Download, ACompressedReplyCutShortFailsAndAWholeOneArrives)
{
    const QByteArray file = QByteArray("new file ").repeated(2000);
    const QByteArray zlib = qCompress(file).mid(4); // Without Qt's length before it.
    const auto serve = [&](const QByteArray& body) {
        response = "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return QMURL::Download{L"http://127.0.0.1:" + std::to_wstring(server.serverPort()) + L"/file.ris",
                               target};
    };
    const auto cut = QMURL::DownloadURL(serve(zlib.left(zlib.size() - 8)));
    EXPECT_FALSE(cut);
    EXPECT_EQ(cut.error, L"The server's reply could not be expanded, or was cut short.");
    EXPECT_EQ(ContentsOf(target), "old");

    EXPECT_EQ(QMURL::DownloadURL(serve(zlib)).file, target);
    EXPECT_EQ(QByteArray::fromStdString(ContentsOf(target)), file);
}

} // namespace
