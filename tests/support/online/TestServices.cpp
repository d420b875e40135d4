/*
 * Gives tests library catalogues and web services on this machine, and connections that point at
 * them. A connection begins as a shipped one whose parameters are changed in ChangedConnection();
 * InstallConnection() saves it to the connections folder. TestCatalogue runs yaz-ztest as a
 * separate process, while TestWebServices answers PubMed and CrossRef requests itself. A PubMed
 * search and its fetch are tied together only by the WebEnv, as nothing is remembered between
 * requests.
 */
#include "support/online/TestServices.h"

#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "gateway/Accessors.h"
#include "services/IConnectionService.h"
#include "support/engine/TestEngine.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

using Quillmark::FilterParameter;
using Quillmark::IFilter;
using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

namespace {

// "10.1000/update.N" finds one article, whose number is in the WebEnv.
const QRegularExpression kUpdateDoi(R"(10\.1000/update\.(\d+))");

// Gives counts but no ids, so the articles have to be fetched through the WebEnv. The search for
// 10.1000/update.7 under [AID] gives MCUP_7, from which fetchFromPubMed() reads the 7 again.
Reply searchPubMed(const QString& term)
{
    if (const auto update = kUpdateDoi.match(term); update.hasMatch() && term.contains("[AID]")) {
        return {
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<eSearchResult><Count>1</Count><RetMax>0</RetMax>"
            "<QueryKey>1</QueryKey><WebEnv>MCUP_" +
            update.captured(1).toUtf8() + "</WebEnv><IdList/></eSearchResult>"};
    }
    // A search by anything but a DOI finds 120 articles. Among DOIs one finds two, one finds a
    // single article, and others find none.
    const int count = !term.contains("[AID]")                         ? 120
                      : term.contains(TestWebServices::kAmbiguousDoi) ? 2
                      : term.contains(TestWebServices::kPubMedDoi)    ? 1
                                                                      : 0;
    return {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE eSearchResult PUBLIC \"-//NLM//DTD esearch "
        "20060628//EN\" \"https://eutils.ncbi.nlm.nih.gov/eutils/dtd/20060628/esearch.dtd\">\n"
        "<eSearchResult><Count>" +
        QByteArray::number(count) +
        "</Count><RetMax>0</RetMax><QueryKey>1</QueryKey><WebEnv>MCID_1</WebEnv><IdList/></eSearchResult>"};
}

Reply fetchFromPubMed(const Request& request)
{
    // An update search has one article, whatever range is asked for: MCUP_7 gives PMID 8007 with
    // the DOI 10.1000/update.7.
    if (const QString webEnv = request.argument("WebEnv"); webEnv.startsWith("MCUP_")) {
        const QString n = webEnv.mid(5);
        return {
            QString("\nPMID- 800%1\nDP  - 2021 Jan\nTI  - Updated article %1\nFAU - Lee, Kim\nAU  - Lee K\n"
                    "JT  - Journal of Updates\nVI  - %1\nAID - 10.1000/update.%1 [doi]\n")
                .arg(n)
                .toUtf8()};
    }
    if (request.argument("WebEnv") != "MCID_1" || request.argument("rettype") != "medline")
        return {"", "400 Bad Request"};
    QString text;
    // retstart counts from 0 but articles are numbered from 1: retstart=50 with retmax=25 gives
    // articles 51 to 75, with PMIDs 90051 to 90075.
    const int first = request.argument("retstart").toInt() + 1;
    for (int n = first; n < first + request.argument("retmax").toInt(); ++n)
        text +=
            QString("\nPMID- 900%1\nDP  - 2020 Mar\nTI  - Article %1\nFAU - Müller, Anna\nAU  - Müller A\n"
                    "JT  - Journal of Tests\nAID - 10.1000/article.%1 [doi]\n")
                .arg(n);
    return {text.toUtf8()};
}

// The ambiguous DOI is known here too, although the PubMed search finds two articles for it. The
// title carries markup and an entity, and one author is a group without a family name, so that a
// reader of the answer meets these cases.
Reply describeWork(const QString& doi)
{
    if (doi != TestWebServices::kCrossrefDoi && doi != TestWebServices::kAmbiguousDoi)
        return {"Resource not found.", "404 Not Found"};
    return {R"({"status": "ok", "message": {"DOI": ")" + doi.toUtf8() + R"(", "type": "book-chapter",
        "title": ["On <i>E. coli</i> &amp; friends"], "subtitle": ["A survey"], "page": "5-9",
        "container-title": ["A Series", "The Book"], "issued": {"date-parts": [[2019, 5]]}, "publisher": "Press",
        "author": [{"given": "José", "family": "de la Cruz"}, {"name": "The Survey Group"}],
        "reference": [{"key": "r1", "DOI": "10.1000/other"}]}})"};
}

} // namespace

// Opens the shipped connection and sets the changes in their order. They are made on the opened
// connection and not saved here. Any failing step throws.
CBasePtr<IFilter> ChangedConnection(std::string_view shippedName, const ConnectionChanges& changes)
{
    BindTestEngine();
    std::string path;
    CBasePtr<IFilter> connection;
    ThrowOnError(GetConnectionService()->GetPathForName(shippedName, path));
    ThrowOnError(GetConnectionService()->Open(path, connection));
    for (const auto& [id, value] : changes)
        ThrowOnError(connection->SetParameter(id, 0, value));
    return connection;
}

void InstallConnection(IFilter& connection, const std::string& name)
{
    const CPath folder(Common::Preferences::strConnectionsFolder.value());
    QDir().mkpath(folder.qstring());
    ThrowOnError(GetConnectionService()->Save(connection, folder.utf8() + '/' + name + ".qmz"));
}

// Lets the system pick a free port, gives it up again and starts yaz-ztest on it, as the number
// has to be on the command line.
TestCatalogue::TestCatalogue()
{
    QTcpServer freePort;
    freePort.listen(QHostAddress::LocalHost);
    const quint16 port = freePort.serverPort();
    freePort.close();
    m_port = std::to_string(port);
    m_process.start("yaz-ztest",
                    {"-T", "-l", (m_folder / "log").qstring(), QString("tcp:127.0.0.1:%1").arg(port)});
    // Tries a new connection each time until one succeeds, since the process takes a while to
    // listen after start() returns.
    const auto listens = [port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected();
    };
    if (!QTest::qWaitFor(listens))
        throw std::runtime_error("yaz-ztest did not start");
}

TestCatalogue::~TestCatalogue()
{
    m_process.kill();
    // Waits for the end, so that the process no longer runs when the members are destroyed.
    m_process.waitForFinished();
}

CBasePtr<IFilter> TestCatalogue::connection(ConnectionChanges changes) const
{
    // The defaults go in front, so that the caller's changes are set after them and a Database of
    // the caller's follows "Default".
    changes.insert(changes.begin(), {{FilterParameter::Host, "127.0.0.1"},
                                     {FilterParameter::Port, m_port},
                                     {FilterParameter::Database, "Default"}});
    return ChangedConnection("Library of Congress", changes);
}

std::string TestCatalogue::log() const
{
    return ContentsOf(m_folder / "log");
}

TestWebServices::TestWebServices() : LoopbackHttpServer(Answer) {}

CBasePtr<IFilter> TestWebServices::pubMed() const
{
    return ChangedConnection("PubMed (NLM)", {{FilterParameter::Host, address("/eutils")}});
}

CBasePtr<IFilter> TestWebServices::crossref() const
{
    return ChangedConnection("CrossRef", {{FilterParameter::Host, address("/works")}});
}

void TestWebServices::install() const
{
    // Saved under the names of the shipped connections that they are made from.
    InstallConnection(*pubMed(), "PubMed (NLM)");
    InstallConnection(*crossref(), "CrossRef");
}

Reply TestWebServices::Answer(const Request& request)
{
    const QString path = request.url.path();
    if (path == "/eutils/esearch.fcgi")
        return searchPubMed(request.argument("term"));
    if (path == "/eutils/efetch.fcgi")
        return fetchFromPubMed(request);
    // Keeps everything after the second slash, since a DOI has a slash of its own:
    // /works/10.1000/x gives 10.1000/x. Other unknown paths end here as well and are answered with
    // 404.
    return describeWork(path.section('/', 2));
}
