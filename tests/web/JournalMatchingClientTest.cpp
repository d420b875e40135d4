#include "platform/Folders.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/TestCertificates.h"
#include "support/web/HostileWeb.h"
#include "support/web/LoopbackHttpServer.h"
#include "web/SitePrefs.h"
#include "web/sync/SyncTransport.h"
#include "web/venuefit/Venuefit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <gmock/gmock.h>

#include <zlib.h>

namespace {

using testing::HasSubstr;

CBasePtr<Transfer::ITransferDetails> Bag(const std::string& address)
{
    CBasePtr<Transfer::ITransferDetails> bag;
    Venuefit::VFHelper::init_settings(bag);
    bag->SetInfo(Transfer::akServiceURL, address.c_str());
    bag->SetInfo(Transfer::akJSONServer, address.c_str());
    return bag;
}

// The code that the call threw, 0 when it threw none.
int CodeOf(const std::function<void()>& call)
{
    try {
        call();
        return 0;
    } catch (int code) {
        return code;
    }
}

std::string Info(const CBasePtr<Transfer::ITransferDetails>& bag, const char* key)
{
    std::string text;
    bag->GetInfo(key, text);
    return text;
}

QByteArray Gzip(const QByteArray& text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed(static_cast<qsizetype>(deflateBound(&stream, text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

TEST(JournalMatchingClient, RequestsAreWrittenInTheServicesOrder)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{R"({"api":[{"rval":{"authenticationToken":"t1"}}]})"};
    });
    auto bag = Bag(server.address("/json?clientid=c"));
    bag->SetInfo(Transfer::akUser, "me@example.invalid");
    bag->SetInfo(Transfer::akPassword, "secret \"word\"");
    Venuefit::Authenticate(bag, nullptr);
    EXPECT_EQ(Info(bag, Transfer::akAuthToken), "t1");

    std::string id;
    QMWebSync::_get_appID(id);
    const std::string key = CSitePrefs::Utf8Setting(CSitePrefs::kDevKey),
                      secret = CSitePrefs::Utf8Setting(CSitePrefs::kSecret);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_THAT(server.requests[0].head, HasSubstr("application/json; charset=utf-8"));
    EXPECT_EQ(server.requests[0].body.toStdString(),
              R"({"ver":"1.0","src":{"app.id":")" +
                  QJsonDocument(QJsonArray{QString::fromStdString(id.substr(7))})
                      .toJson(QJsonDocument::Compact)
                      .mid(2)
                      .chopped(2)
                      .toStdString() +
                  R"("},"api":[{"name":"UserStore.authenticate","args":{"p1":"me@example.invalid",)"
                  R"("p2":"secret \"word\"","p3":")" +
                  key + R"(","p4":")" + secret + R"("}}]})");

    // A citation carries only what its record has; its authors in their order.
    const std::vector<Venuefit::Citation> citations = {
        {L"<record><titles><title>Tides</title><secondary-title>Ocean</secondary-title></titles>"
         L"<contributors><authors><author>Ames</author><author>Bell</author><author>Cole</author>"
         L"</authors></contributors></record>"},
        {L"<record><accession-num>A7</accession-num><dates><year>1999</year></dates></record>"}};
    bag->SetInfo(Transfer::kCitations, &citations);
    bag->SetInfo(Transfer::akRequestID, "r1");
    Venuefit::AddCitations(bag, nullptr);
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_THAT(server.requests[1].body.toStdString(),
                HasSubstr(R"({"name":"Venuefit.addCitations","args":{"p1":"r1","p2":[)"
                          R"({"journal":"Ocean","title":"Tides","authors":["Ames","Bell","Cole"]},)"
                          R"({"accession":"A7","year":"1999"}]}})"));

    // Nothing to send is no call.
    const std::vector<Venuefit::Citation> none;
    bag->SetInfo(Transfer::kCitations, &none);
    Venuefit::AddCitations(bag, nullptr);
    EXPECT_EQ(server.requests.size(), 2u);
}

// What an answer means: an error only with both its code and its message, at the top or in the first
// result; the service's refusal of the account; a page that isn't the service's.
TEST(JournalMatchingClient, AnswersAreReadByTheirErrorCodeAndMessage)
{
    struct Case {
        QByteArray status, body;
        int code;
        const char* id;      // The request id taken, on success.
        const char* message; // Part of the message for the user, on failure.
        const char* fault;
    } const cases[] = {
        {"200 OK", R"({"errc":"null","errm":"ignored","api":[{"rval":"r7"}]})", 0, "r7", "", ""},
        {"200 OK", R"({"errc":"Server.Busy","errm":"","api":[{"rval":17}]})", 0, "17", "", ""},
        // A number that is no whole one is no id.
        {"200 OK", R"({"api":[{"rval":1.5}]})", Venuefit::kUnavailable, "",
         "The online service is unavailable.", ""},
        {"200 OK", R"({"api":[{"rval":1e300}]})", Venuefit::kUnavailable, "",
         "The online service is unavailable.", ""},
        {"200 OK", R"({"errc":7,"api":[{"errc":"Server.Request.unknown","errm":"No such request."}]})",
         Venuefit::kOther, "", "No such request.", "Server.Request.unknown"},
        {"200 OK", R"({"errc":"Server.AuthenticationToken.invalidUserCredentials","errm":"Wrong password."})",
         Venuefit::kInvalidCredentials, "", "Wrong password.",
         "Server.AuthenticationToken.invalidUserCredentials"},
        {"404 Not Found", "{}", Venuefit::kOther, "", "(404)", ""},
        {"200 OK", "<html>Sign in to this network</html>", Venuefit::kUnavailable, "",
         "The online service is unavailable.", ""},
        // A message of blanks and what steers a terminal says nothing; the service's own is cut to what an
        // alert can show.
        {"200 OK", "{\"errc\":\"Server.Busy\",\"errm\":\"\\u001b\\u0007 \\n\"}", Venuefit::kOther, "",
         "An error has occurred", "Server.Busy"},
        {"200 OK", "{\"errc\":\"Server.Busy\",\"errm\":\"" + QByteArray(2 << 20, 'x') + "\"}",
         Venuefit::kOther, "", "xxxxxxxx\u2026", "Server.Busy"},
        // Compressed, its length is the compressed one, here longer than what it expands to.
        {"200 OK\r\nContent-Encoding: gzip", Gzip(R"({"api":[{"rval":"r9"}]})"), 0, "r9", "", ""},
    };
    for (const Case& each : cases) {
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply{each.body, each.status};
        });
        auto bag = Bag(server.address("/json"));
        EXPECT_EQ(CodeOf([&] { Venuefit::GetRequestID(bag, nullptr); }), each.code) << each.body.data();
        EXPECT_EQ(Info(bag, Transfer::akRequestID), each.id) << each.body.data();
        EXPECT_THAT(Info(bag, Transfer::akMessage), HasSubstr(each.message)) << each.body.data();
        EXPECT_EQ(Info(bag, Transfer::akErrorCode), each.fault) << each.body.data();
        EXPECT_LT(Info(bag, Transfer::akMessage).size(), 2100u);
    }
}

// A reply that breaks off is a connection lost, which may be tried again; one larger than a reply may be
// says so; and a whole one that isn't JSON is still a page that isn't the service's.
TEST(JournalMatchingClient, AReplyCutShortOrTooLargeIsToldAsSuch)
{
    HostileWeb web;
    const struct {
        const char* path;
        int code;
        const char* message;
    } cases[] = {
        {"/file?bytes=100000&cut=5000", Venuefit::kNoConnection,
         "Quillmark could not connect to the online service."},
        {"/values?count=2&bytes=40000000", Venuefit::kOther,
         "(10005)\n\nThe server sent a reply larger than Quillmark accepts.\n\nConsult"},
        {"/file?bytes=1000", Venuefit::kUnavailable, "The online service is unavailable."},
    };
    for (const auto& each : cases) {
        auto bag = Bag(web.address(each.path));
        EXPECT_EQ(CodeOf([&] { Venuefit::GetRequestID(bag, nullptr); }), each.code) << each.path;
        EXPECT_THAT(Info(bag, Transfer::akMessage), HasSubstr(each.message)) << each.path;
        EXPECT_EQ(Info(bag, Transfer::akRequestID), "") << each.path;
    }
}

// A service that sends a blank every 200 ms is never silent for long: the receive time-out bounds each call
// as a whole, so that it ends as one broken off and doesn't hold the caller until it gives up.
TEST(JournalMatchingClient, AnAnswerThatTricklesEndsAtTheReceiveTimeOut)
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile settings(folder + "/Settings.xml");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("<settings><web><receive-timeout>1</receive-timeout></web></settings>");
    settings.close();
    CSitePrefs::ReadSettings();
    const auto restore = qScopeGuard([&] {
        QFile::remove(settings.fileName());
        CSitePrefs::ReadSettings();
    });

    HostileWeb web;
    auto bag = Bag(web.address("/trickle?xml=1&every=200&length=100000"));
    EXPECT_EQ(CodeOf([&] { Venuefit::GetRequestID(bag, nullptr); }), Venuefit::kNoConnection);
    EXPECT_THAT(Info(bag, Transfer::akMessage),
                HasSubstr("Quillmark could not connect to the online service."));
    EXPECT_EQ(Info(bag, Transfer::akRequestID), "");
}

// A secure connection that can't be made says why, as the sync's does.
TEST(JournalMatchingClient, AnUntrustedServerIsToldWithTheReason)
{
    TestCertificates certificates;
    LoopbackSyncServer server({.certificate = certificates.server()});
    auto bag = Bag(server.clientAddress());
    EXPECT_EQ(CodeOf([&] { Venuefit::GetRequestID(bag, nullptr); }), Venuefit::kOther);
    EXPECT_THAT(Info(bag, Transfer::akMessage),
                HasSubstr("(30)\n\nThe server's certificate is not trusted, or no secure connection could be "
                          "made with it: unable to get local issuer certificate.\n\nConsult"));
}

} // namespace
