#include "support/sync/LoopbackSyncServer.h"

#include <QTcpSocket>
#include <QUrl>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// Posts the document to the server with the client's address, and gives the whole answer, its head included;
// nothing where the server leaves the connection without one.
std::string Post(const LoopbackSyncServer& server, const std::string& document)
{
    const QUrl address(QString::fromStdString(server.clientAddress()));
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", static_cast<quint16>(server.port()));
    if (!socket.waitForConnected(10000))
        return {};
    const std::string request = "POST " + address.path(QUrl::FullyEncoded).toStdString() + "?" +
                                address.query(QUrl::FullyEncoded).toStdString() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                "Content-Length: " +
                                std::to_string(document.size()) + "\r\nConnection: close\r\n\r\n" + document;
    socket.write(QByteArray::fromStdString(request));
    std::string answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        answer += socket.readAll().toStdString();
    return answer + socket.readAll().toStdString();
}

// The server reads the requests that the client writes by a reader of its own, and leaves any other to the
// runtime, as it came: what that reads is answered as before, what it refuses is refused, and what it reads
// by its own leniency, as an element ended by another or an entity that no one declared, is read so still.
TEST(SyncServerTest, ReadsEveryRequestAsTheRuntimeDoesAndRefusesWhatItRefuses)
{
    LoopbackSyncServer server;
    constexpr const char* kAnswered = "HTTP/1.1 200";
    constexpr const char* kRefused = "HTTP/1.1 500";
    constexpr const char* kUnanswered = "";
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string head =
        "<request xmlns:xrpc=\"https://sync.quillmark.invalid/xrpc41\" "
        "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" src=\"app.id=test &quot;&quot;\">";
    const std::string unknown =
        "<fn name=\"No &amp; such &#x41;&#66;\u00e9\"><list><val name=\"v\">&lt;a&gt;</val>"
        "<map name=\"m\"><val name=\"e\"/></map></list></fn>";
    const std::string noSuch = "There is no function No &amp; such AB\u00e9.";
    const std::string time = "<fn name=\"Diagnostics.getServerTime\"><list/></fn>";
    const std::string large = "<val name=\"x\">" + std::string(200'000, 'x') + "</val>";
    const struct {
        const char* what;
        std::string document;
        const char* status;
        std::string holds;
    } cases[] = {
        {"as the client writes it", prolog + head + unknown + time + "</request>", kAnswered, noSuch},
        {"bare", "<request>" + time + "</request>", kAnswered, "name=\"microseconds\""},
        {"with blanks and other quotes",
         "<request>\n <fn name='No &amp; such &#x41;&#66;\u00e9'>\n  <list/>\n </fn>\n</request>\n",
         kAnswered, noSuch},
        {"large, for the runtime",
         "<request> <fn name=\"Diagnostics.getServerTime\"><list>" + large + "</list></fn></request>",
         kAnswered, "name=\"microseconds\""},
        {"with an element of another vocabulary",
         "<request><p:fn xmlns:p=\"urn:other\" name=\"x\"/>" + time + "</request>", kAnswered,
         "name=\"microseconds\""},
        {"cut short", "<request><fn name=\"Diagnostics.getServerTime\"><list>", kUnanswered, ""},
        {"no XML", "request", kRefused, "root element expected"},
        {"ended by another element",
         "<request><fn name=\"Diagnostics.getServerTime\"><list></map></fn></request>", kAnswered,
         "name=\"microseconds\""},
        {"with an unknown entity", "<request><fn name=\"x\"><list><val>&nothing;</val></list></fn></request>",
         kAnswered, "There is no function x."},
    };
    for (const auto& [what, document, status, holds] : cases) {
        const std::string answer = Post(server, document);
        EXPECT_THAT(answer, testing::StartsWith(status)) << what << ": " << answer.substr(0, 300);
        EXPECT_THAT(answer, HasSubstr(holds)) << what;
    }
}

} // namespace
