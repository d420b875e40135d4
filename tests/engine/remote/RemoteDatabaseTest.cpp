#include "engine/remote/SearchFields.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IRemoteDatabase.h"
#include "support/MemoryPeak.h"
#include "support/engine/TestLibrary.h"
#include "support/online/TestServices.h"
#include "support/web/HostileWeb.h"
#include "web/SitePrefs.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <optional>

using namespace Quillmark;
using Parameter = FilterParameter;
using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;
using testing::HasSubstr;
using testing::Not;

namespace {

SearchTerm row(std::wstring field, std::wstring value, SearchOp joint = SearchOp::And)
{
    return {joint, Field::None, std::move(field), SearchOp::Contains, std::move(value)};
}

struct CancellingProgress : CBaseObject<OVServices::IProgress> {
    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return true; }
    bool UpdateProgress(int) override { return true; }
    bool CheckProgress() override
    {
        return until ? std::chrono::steady_clock::now() < *until : ++checks < 10;
    }
    bool IsIndeterminate() const override { return true; }

    int checks = 0;
    // Where given, it cancels then instead.
    std::optional<std::chrono::steady_clock::time_point> until;
};

struct Remote : testing::Test, IRemoteDatabaseSink {
    Status OnImportRecords(std::string_view xml) override
    {
        RecordXmlReader reader([&](QMRecord&& record) { return records.push_back(std::move(record)), true; });
        return reader.read(xml) == RecordXmlReader::Result::Ok ? Status::Ok : Status::Failed;
    }

    bool OnAuthorizationRequired(std::string_view, std::string_view realm, std::string& user,
                                 std::string& password) override
    {
        EXPECT_EQ(realm, "Members");
        if (passwords.empty())
            return false;
        user = "ann";
        password = passwords.front();
        passwords.erase(passwords.begin());
        return true;
    }

    void open(CBasePtr<IFilter> connection)
    {
        records.clear();
        remote = CreateRemoteDatabase();
        ASSERT_EQ(remote->Initialize(connection, *this), Status::Ok);
    }

    Status search(std::vector<SearchTerm> terms, OVServices::IProgress* progress = nullptr)
    {
        return remote->Search(SearchSpec{std::move(terms)}.make_xml_query(), progress, hits);
    }

    Status retrieve(int first, int count)
    {
        const Status status = remote->RequestRecords(first, count);
        return status == Status::Ok ? remote->WaitForRecords(nullptr) : status;
    }

    std::string text(int record, Field field) const
    {
        return Common::ToUTF8(records.at(record).GetField(field).text());
    }

    CBasePtr<IRemoteDatabase> remote;
    IRemoteDatabase::Hits hits;
    std::vector<QMRecord> records;
    std::vector<std::string> passwords;
};

// As the connection editor reads them, so that a file means one thing to both.
TEST(SearchAttributes, AreReadInPairsThatADoubledSlashBegins)
{
    const std::pair<const char*, std::map<int, std::string>> cases[] = {
        {"/1/4/2/3/3/3/4/1/5/100/6/1", {{1, "4"}, {2, "3"}, {3, "3"}, {4, "1"}, {5, "100"}, {6, "1"}}},
        {"/4/1/1/21", {{1, "21"}, {4, "1"}}},
        {"/1/4/2//3//4//5//6/", {{1, "4"}}},
        {"/7/9/1/5/12/3/1/6", {{1, "6"}}},
        {"/1/4//2/3", {{1, "4"}, {2, "3"}}},
        {"/1/4///2/3", {{1, "4"}, {2, "3"}}},
        {"//1/4/3", {{1, "4"}}},
        {"", {}},
    };
    for (const auto& [text, values] : cases)
        EXPECT_EQ(Engine::SearchAttributes::Parse(text).values, values) << text;
}

TEST_F(Remote, ACatalogueGetsTheConnectionsAttributesAndSendsTheRangeAskedFor)
{
    TestCatalogue catalogue;
    const auto connection = catalogue.connection();
    ASSERT_EQ(connection->SetParameter(Parameter::SearchAttributes, 2, "/4/2/1/9/2//1/4"), Status::Ok);
    // A doubled slash begins the next pair, so the Relation after it is sent.
    ASSERT_EQ(connection->SetParameter(Parameter::SearchAttributes, 1, "/1/1003//2/3"), Status::Ok);
    open(connection);
    ASSERT_EQ(search({row(L"Title", L"25"), row(L"Author", L"@or \"x\" y", SearchOp::Not)}), Status::Ok);
    EXPECT_THAT(catalogue.log(),
                HasSubstr(R"(@not @attr 4=2 @attr 1=4 25 @attr 2=3 @attr 1=1003 "@or \"x\" y")"));
    EXPECT_EQ(hits.found, 25);

    ASSERT_EQ(retrieve(3, 10), Status::Ok);
    ASSERT_EQ(records.size(), 10);
    EXPECT_EQ(text(1, Field::Title), "The Puget Sound Region: a portfolio of thematic computer maps");
    EXPECT_EQ(text(1, Field::Author), "Mairs, John W.\rHoerauf, Eugene A.");
    EXPECT_NE(text(1, Field::AccessionNumber), "");
    EXPECT_THAT(catalogue.log(), HasSubstr("4+10"));
    EXPECT_THAT(remote->TakeLog().records, HasSubstr("245 14 $aThe Puget Sound Region"));
}

TEST_F(Remote, MarcIsReadInEveryWrappingAndSingly)
{
    TestCatalogue catalogue;
    const ConnectionChanges cases[] = {
        {{Parameter::RecordSyntax, "OPAC"}},
        {{Parameter::RecordSyntax, "XML"}, {Parameter::ElementSet, "marcxml"}},
        {{Parameter::Host, "http://127.0.0.1:" + catalogue.port()}},
        {{Parameter::Batch, "0"}},
    };
    for (const ConnectionChanges& changes : cases) {
        SCOPED_TRACE(changes[0].second);
        open(catalogue.connection(changes));
        ASSERT_EQ(search({row(L"Title", L"9")}), Status::Ok) << remote->GetErrorText();
        ASSERT_EQ(retrieve(0, 7), Status::Ok) << remote->GetErrorText();
        EXPECT_EQ(records.size(), 7);
        EXPECT_EQ(text(0, Field::Title), "How to program a computer");
    }
    EXPECT_THAT(catalogue.log(), HasSubstr("7+1"));
}

// Stands between us and the catalogue, whose own records have no accents and which never hangs up.
struct Relay : QTcpServer {
    explicit Relay(const TestCatalogue& catalogue)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, [this, port = std::stoi(catalogue.port())] {
            QTcpSocket *near = client = nextPendingConnection(), *far = new QTcpSocket(near);
            far->connectToHost(QHostAddress::LocalHost, port);
            connect(near, &QIODevice::readyRead, [=] { far->write(near->readAll()); });
            connect(far, &QIODevice::readyRead,
                    [=, this] { near->write(far->readAll().replace("Collins", surname)); });
        });
    }

    QByteArray surname = "Collins"; // As many bytes.
    QTcpSocket* client = nullptr;
};

TEST_F(Remote, AccentsSurviveInEitherOfMarcsCharacterSets)
{
    TestCatalogue catalogue;
    Relay relay(catalogue);
    for (const char* encoded : {"M\xE8uller", "Müller"}) {
        relay.surname = encoded;
        open(catalogue.connection({{Parameter::Port, std::to_string(relay.serverPort())}}));
        ASSERT_EQ(search({row(L"Title", L"1")}), Status::Ok);
        ASSERT_EQ(retrieve(0, 1), Status::Ok);
        EXPECT_THAT(text(0, Field::Author), HasSubstr("Müller"));
    }
}

TEST_F(Remote, ACatalogueThatHangsUpOnAnIdleUserIsCalledAgain)
{
    TestCatalogue catalogue;
    Relay relay(catalogue);
    open(catalogue.connection({{Parameter::Port, std::to_string(relay.serverPort())}}));
    for (const wchar_t* count : {L"1", L"2"}) {
        ASSERT_EQ(search({row(L"Title", count)}), Status::Ok) << remote->GetErrorText();
        relay.client->close();
    }
    ASSERT_EQ(retrieve(0, 2), Status::Ok) << remote->GetErrorText();
    EXPECT_EQ(records.size(), 2);
}

TEST_F(Remote, TheCitationIndexIsSearchedOnceItHasAnAddress)
{
    LoopbackHttpServer web([](const Request&) {
        return Reply{
            R"(<s:searchRetrieveResponse xmlns:s="s" xmlns:dc="dc"><s:numberOfRecords>1</s:numberOfRecords>
            <s:records><s:record><s:recordData><dc:dc><dc:title>On <i>cells</i></dc:title><dc:creator>Li, Bo</dc:creator>
            <dc:identifier>doi:10.1000/x</dc:identifier><dc:identifier>CX:7</dc:identifier></dc:dc></s:recordData>
            </s:record></s:records></s:searchRetrieveResponse>)"};
    });
    open(ChangedConnection("Cixplore Main Collection (Kendal)",
                           {{Parameter::Host, web.address("/sru?key=1")}}));
    ASSERT_EQ(search({row(L"Author", L"Li"), row(L"Title", L"\"cells\"")}), Status::Ok);
    EXPECT_EQ(web.requests[0].argument("query").toStdString(), R"((auth="Li" AND titl="\"cells\""))");
    EXPECT_EQ(web.requests[0].argument("key"), "1");
    ASSERT_EQ(retrieve(0, 1), Status::Ok);
    EXPECT_EQ(text(0, Field::Title), "On cells");
    EXPECT_EQ(text(0, Field::Doi), "10.1000/x");
    EXPECT_EQ(text(0, Field::AccessionNumber), "CX:7");
}

TEST_F(Remote, ALoginIsSentOnlyWhenFlaggedAndTypedOnce)
{
    TestCatalogue catalogue;
    open(catalogue.connection({{Parameter::UserId, "ann"}}));
    EXPECT_EQ(remote->GetCredentialsNeeded(), 0);
    ASSERT_EQ(search({row(L"Title", L"1")}), Status::Ok);
    EXPECT_THAT(catalogue.log(), Not(HasSubstr("ann")));

    const auto flagged = catalogue.connection(
        {{Parameter::UserId, "ann"}, {Parameter::UseUserId, "1"}, {Parameter::UsePassword, "1"}});
    open(flagged);
    EXPECT_EQ(remote->GetCredentialsNeeded(), IRemoteDatabase::Password);
    remote->SetCredential(IRemoteDatabase::Password, "sesame");
    open(flagged);
    EXPECT_EQ(remote->GetCredentialsNeeded(), 0);
    ASSERT_EQ(search({row(L"Title", L"1")}), Status::Ok);
    EXPECT_THAT(catalogue.log(), HasSubstr("idPass ann"));
    EXPECT_THAT(remote->TakeLog().status, Not(HasSubstr("sesame")));

    open(catalogue.connection(
        {{Parameter::AuthenticationString, "bo/pw"}, {Parameter::UseAuthenticationString, "1"}}));
    ASSERT_EQ(search({row(L"Title", L"1")}), Status::Ok);
    EXPECT_THAT(catalogue.log(), HasSubstr("Auth open bo"));
}

TEST_F(Remote, FailuresAreExplained)
{
    TestCatalogue catalogue;
    LoopbackHttpServer web([](const Request& request) {
        return request.url.path().startsWith("/busy") ? Reply{"", "500 Broken"} : Reply{"<html>Welcome"};
    });
    const struct {
        ConnectionChanges changes;
        const char* says;
    } cases[] = {
        {{{Parameter::Port, "1"}}, "could not be reached"},
        {{{Parameter::Database, "Nowhere"}}, "Nowhere"},
        {{{Parameter::Host, "http://ann:sesame@127.0.0.1:1/eutils?api_key=sesame"}}, "127.0.0.1 could not"},
        {{{Parameter::Host, web.address("/busy/eutils?api_key=sesame")}}, "500 Broken"},
        {{{Parameter::Host, web.address("/eutils")}}, "could not be understood"},
    };
    for (const auto& [changes, says] : cases) {
        open(catalogue.connection(changes));
        EXPECT_NE(search({row(L"Title", L"3")}), Status::Ok);
        EXPECT_THAT(remote->GetErrorText(), HasSubstr(says));
        EXPECT_THAT(remote->TakeLog().status, Not(HasSubstr("sesame")));
    }

    open(catalogue.connection({{Parameter::RecordSyntax, "SUTRS"}}));
    EXPECT_EQ(search({row(L"Colour", L"3")}), Status::RemoteSearch);
    ASSERT_EQ(search({row(L"Title", L"3")}), Status::Ok);
    EXPECT_EQ(retrieve(0, 3), Status::RemoteReadRecord);
    EXPECT_EQ(
        CreateRemoteDatabase()->Initialize(ChangedConnection("Cixplore Main Collection (Kendal)", {}), *this),
        Status::NotFound);
}

TEST_F(Remote, WaitingForASilentServerCanBeCancelled)
{
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    const std::string port = std::to_string(silent.serverPort());
    for (const std::string& host : {std::string("127.0.0.1"), "http://127.0.0.1:" + port}) {
        open(ChangedConnection("Library of Congress", {{Parameter::Host, host}, {Parameter::Port, port}}));
        EXPECT_EQ(search({row(L"Title", L"3")}, CreateInstance<CancellingProgress>().get()),
                  Status::Cancelled);
    }
}

TEST_F(Remote, PubMedIsSearchedByItsTagsAndFetchedInBlocks)
{
    TestWebServices web;
    open(web.pubMed());
    for (const auto& [name, tag, field] : remote->GetSearchFields()) {
        if (tag == "UID")
            EXPECT_EQ(field, Field::AccessionNumber);
    }
    ASSERT_EQ(search({row(L"Author", L"Müller"), row(L"Title", L"C++ & [x]", SearchOp::Or)}), Status::Ok);
    EXPECT_EQ(web.requests[0].argument("term").toStdString(), "((Müller[AUTH]) OR (C++ &  x [TITL]))");
    ASSERT_EQ(retrieve(10, 110), Status::Ok);
    ASSERT_EQ(records.size(), 110);
    EXPECT_EQ(web.requests.size(), 4);
    EXPECT_EQ(text(0, Field::Author), "Müller, Anna");
    EXPECT_EQ(text(0, Field::AccessionNumber), "90011");
    EXPECT_EQ(text(109, Field::Doi), "10.1000/article.120");
}

TEST_F(Remote, NothingArrivesWhilePausedOrAfterCancel)
{
    TestWebServices web;
    open(web.pubMed());
    ASSERT_EQ(search({row(L"Any Field", L"x")}), Status::Ok);
    ASSERT_EQ(remote->RequestRecords(0, 120), Status::Ok);
    remote->SetPaused(true);
    const auto arrives = [&] { return remote->ServiceConnection() == Status::Ok && !records.empty(); };
    EXPECT_FALSE(QTest::qWaitFor(arrives, 200));
    remote->SetPaused(false);
    EXPECT_TRUE(QTest::qWaitFor(arrives));
    EXPECT_EQ(remote->GetPendingCount(), 70);
    remote->Cancel();
    EXPECT_EQ(remote->WaitForRecords(nullptr), Status::Ok);
    EXPECT_EQ(records.size(), 50);
}

TEST_F(Remote, CrossrefDescribesADoi)
{
    TestWebServices web;
    open(web.crossref());
    ASSERT_EQ(search({row(L"DOI", L"10.1000/unknown")}), Status::Ok);
    EXPECT_EQ(hits.found, 0);
    ASSERT_EQ(search({row(L"DOI", L"https://doi.org/10.1000/a(b)+c")}), Status::Ok);
    ASSERT_EQ(retrieve(0, hits.found), Status::Ok);
    const std::pair<Field, const char*> expected[] = {
        {Field::Title, "On E. coli & friends: A survey"},
        {Field::Author, "de la Cruz, José\rThe Survey Group,"},
        {Field::SecondaryTitle, "The Book"},
        {Field::Year, "2019"},
        {Field::Publisher, "Press"},
        {Field::Doi, TestWebServices::kCrossrefDoi},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(0, field), value);
}

TEST_F(Remote, ControlCharactersThatAServerSendsAreDropped)
{
    LoopbackHttpServer web([](const Request& request) {
        Reply reply = TestWebServices::Answer(request);
        reply.body.replace(R"("A survey")", R"("A\u007f sur\u009bvey\u0090\tof them")");
        return reply;
    });
    open(ChangedConnection("CrossRef", {{Parameter::Host, web.address("/works")}}));
    ASSERT_EQ(search({row(L"DOI", Common::UTF8ToWide(TestWebServices::kCrossrefDoi))}), Status::Ok);
    ASSERT_EQ(retrieve(0, hits.found), Status::Ok);
    // The connection's filter reads the title as one line, a tab as a blank.
    EXPECT_EQ(text(0, Field::Title), "On E. coli & friends: A survey of them");
}

TEST_F(Remote, AWebServersLoginIsAskedForUntilItIsRight)
{
    LoopbackHttpServer web([](const Request& request) {
        if (request.head.contains(QByteArray("ann:right").toBase64()))
            return TestWebServices::Answer(request);
        return Reply{"", "401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Members\""};
    });
    open(ChangedConnection("PubMed (NLM)", {{Parameter::Host, web.address("/eutils")}}));
    EXPECT_EQ(search({row(L"Title", L"x")}), Status::Cancelled);
    passwords = {"wrong", "right"};
    ASSERT_EQ(search({row(L"Title", L"x")}), Status::Ok);
    EXPECT_EQ(retrieve(0, 2), Status::Ok);
}

// A web service that answers as no honest one would fails the search with the session's own words, within
// the receive time-out however it trickles, holding little of what it sent, and nothing of it is read; and a
// catalogue that trickles fails it too.
TEST_F(Remote, AHostileServerFailsTheSearchWithinItsBounds)
{
    const QString settings = Platform::Folders::applicationData() + "/Quillmark/Settings.xml";
    QDir().mkpath(QFileInfo(settings).path());
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<settings><web><receive-timeout>1</receive-timeout></web></settings>");
    file.close();
    CSitePrefs::ReadSettings();

    const HostileWeb hostile;
    const struct {
        std::string path;
        Status status;
        const char* says;
    } cases[] = {
        // 100 MB said by its length, which came whole between two looks and took 954 MB to be read.
        {"/values?count=1&bytes=100000000", Status::RemoteReceive, "could not be understood"},
        {"/file?bytes=2147483648", Status::RemoteReceive, "could not be understood"},
        {"/file?length=0&bytes=2147483648", Status::RemoteReceive, "could not be understood"},
        {"/nested?depth=100000", Status::RemoteReceive, "could not be understood"},
        // Compressed a thousandfold, which Qt stops expanding: the search was told that the server could not
        // be reached, or waited until a time-out where the body never ended.
        {"/values?count=1&bytes=1000000000&gzip=1", Status::RemoteReceive, "could not be understood"},
        {"/chunked?gzip=1&bytes=200000000", Status::RemoteReceive, "could not be understood"},
        {"/chunked?gzip=1", Status::RemoteReceive, "could not be understood"},
        // A blank every 200 ms held the search for good.
        {"/trickle?every=200&xml=1", Status::RemoteConnectionTimeout, "did not answer in time"},
    };
    for (const auto& [path, status, says] : cases) {
        SCOPED_TRACE(path);
        const MemoryPeak peak;
        open(ChangedConnection("PubMed (NLM)", {{Parameter::Host, hostile.address(path)}}));
        EXPECT_EQ(search({row(L"Title", L"x")}), status);
        EXPECT_THAT(remote->GetErrorText(), HasSubstr(says));
        EXPECT_TRUE(records.empty());
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), std::uint64_t(256) << 20);
    }
    // A byte every 200 ms held the search for good, as every byte was a sign of life.
    const HostileWeb catalogue(HostileWeb::Trickling{200});
    open(ChangedConnection("Library of Congress", {{Parameter::Host, "127.0.0.1"},
                                                   {Parameter::Port, std::to_string(catalogue.port())}}));
    EXPECT_EQ(search({row(L"Title", L"3")}), Status::RemoteConnectionTimeout);
    EXPECT_THAT(remote->GetErrorText(), HasSubstr("did not answer in time"));

    // A time-out of none bounds no request as a whole, as the online library's calls aren't: only the
    // user's cancel ends one that goes on bringing bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<settings><web><receive-timeout>0</receive-timeout></web></settings>");
    file.close();
    CSitePrefs::ReadSettings();
    const auto cancelling = CreateInstance<CancellingProgress>();
    cancelling->until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    open(ChangedConnection("Library of Congress", {{Parameter::Host, "127.0.0.1"},
                                                   {Parameter::Port, std::to_string(catalogue.port())}}));
    EXPECT_EQ(search({row(L"Title", L"3")}, cancelling.get()), Status::Cancelled);
    QFile::remove(settings);
    CSitePrefs::ReadSettings();
}

// A server that answers a range with more records than it holds gives only those asked for.
TEST_F(Remote, OnlyTheRecordsAskedForAreTakenOfAServerThatSendsMore)
{
    LoopbackHttpServer web([](const Request& request) {
        if (!request.url.path().endsWith("efetch.fcgi"))
            return TestWebServices::Answer(request);
        QString text;
        for (int n = 1; n <= 500; ++n)
            text += QString("\nPMID- 900%1\nTI  - Article %1\nAID - 10.1000/article.%1 [doi]\n").arg(n);
        return Reply{text.toUtf8()};
    });
    open(ChangedConnection("PubMed (NLM)", {{Parameter::Host, web.address("/eutils")}}));
    ASSERT_EQ(search({row(L"Title", L"x")}), Status::Ok);
    ASSERT_EQ(retrieve(10, 20), Status::Ok);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(text(0, Field::Title), "Article 1");
}

// A compressed reply whose stream was cut short, which Qt took for the whole reply, fails the retrieval and
// takes none of its records, neither those before the cut nor the one cut in two (two were taken); a whole
// one is taken.
TEST_F(Remote, ACompressedReplyCutShortTakesNoRecord)
{
    QString medline;
    for (int n = 1; n <= 3; ++n)
        medline +=
            QString("\nPMID- 900%1\nTI  - Article %1 of a long and remarkable title\nAU  - Author %1\n")
                .arg(n);
    const QByteArray zlib = qCompress(medline.toUtf8()).mid(4); // Without Qt's length before it.
    QByteArray body;
    LoopbackHttpServer web([&](const Request& request) {
        if (!request.url.path().endsWith("efetch.fcgi"))
            return TestWebServices::Answer(request);
        return Reply{body, "200 OK\r\nContent-Encoding: deflate"};
    });
    open(ChangedConnection("PubMed (NLM)", {{Parameter::Host, web.address("/eutils")}}));
    ASSERT_EQ(search({row(L"Title", L"x")}), Status::Ok);
    body = zlib;
    ASSERT_EQ(retrieve(0, 3), Status::Ok);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(text(2, Field::Title), "Article 3 of a long and remarkable title");

    records.clear();
    body = zlib.left(zlib.size() - 20);
    EXPECT_EQ(retrieve(0, 3), Status::RemoteReceive);
    EXPECT_THAT(remote->GetErrorText(), HasSubstr("could not be understood"));
    EXPECT_TRUE(records.empty());
}

} // namespace
