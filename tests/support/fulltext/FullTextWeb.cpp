/*
 * Plays the web sites that find full text visits, with one loopback server for each Host and a
 * single dispatcher, answer(), that picks the reply by host and path. The replies lead from one
 * server to the next: the DOI host redirects to the publisher, whose pages name files at the PDF
 * host, while PubMed and the resolver name such files directly. The links service goes through
 * answerLinks(), and its OpenURL links lead to the resolver. install() has to run before a search,
 * because it writes the server addresses into the local rules and Settings.xml. The delays, the
 * links switch and the addresses that a test sets are read at each request, so they can change
 * between requests.
 */
#include "support/fulltext/FullTextWeb.h"

#include "desktop/fulltext/rules/ScrapingRules.h"
#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"
#include "support/TestPdf.h"
#include "web/SitePrefs.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrlQuery>

using Reply = LoopbackHttpServer::Reply;

namespace {

Reply Html(const QByteArray& body, const QByteArray& status = "200 OK")
{
    // The text goes into the head, since the pages here matter only for their title and meta tags.
    // A reply's second part is the status followed by header lines, joined by \r\n.
    return {"<html><head>" + body + "</head><body></body></html>",
            status + "\r\nContent-Type: text/html; charset=utf-8"};
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty, as it would then be found without
// end.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

FullTextWeb::FullTextWeb(int delayMs) : m_delayMs(delayMs)
{
    // The host is captured by value, so that each server keeps its own number after the loop.
    // answer() reaches into other slots of m_servers for their origins, so all of them have to be
    // filled before a request is answered.
    for (int host = 0; host < kHostCount; ++host)
        m_servers[host] = std::make_unique<LoopbackHttpServer>(
            [this, host](const LoopbackHttpServer::Request& request) {
                Reply reply = answer(Host(host), request);
                // The links service takes the longer of the two delays, not their sum: 200 ms for
                // all and 500 ms for links gives 500 ms.
                reply.delayMs = host == kLinks ? std::max(m_replyDelayMs, m_linksDelayMs) : m_replyDelayMs;
                return reply;
            },
            QHostAddress(QString("127.0.0.%1").arg(host + 2)));
}

std::string FullTextWeb::origin(Host host) const
{
    return m_servers[host]->origin().toStdString();
}

// Forgets what was counted so far. Delays, the links switch and the addresses that a test has set
// stay as they are.
void FullTextWeb::clear()
{
    for (const auto& server : m_servers) {
        server->requests.clear();
        server->mostOpen = 0;
    }
}

QByteArray FullTextWeb::Pdf(const QString& name)
{
    // The name is the content of the only page, so files of different names can be told apart by
    // what is in them.
    return QByteArray::fromStdString(TestPdf{.pages = {name.toStdString()}}.bytes());
}

Reply FullTextWeb::answer(Host host, const LoopbackHttpServer::Request& request) const
{
    // The path stays encoded, so that a slash within a DOI's suffix is still %2F and can be told
    // from the slashes that divide the path.
    const QString path = request.url.path(QUrl::FullyEncoded);
    const QString pdfs = m_servers[kPdfs]->origin();
    switch (host) {
    case kDoi: {
        static const QRegularExpression doi("^/10\\.\\d+/(.+)$");
        const auto match = doi.match(path);
        if (!match.hasMatch())
            return {"", "404 Not Found"};
        // An encoded slash becomes a hyphen to keep the name a single path segment: /10.1000/a%2Fb
        // is sent on to /landing/a-b. The PDF host later takes just the last segment as the name.
        return {"", "302 Found\r\nLocation: " + m_servers[kPublisher]->origin().toUtf8() + "/landing/" +
                        match.captured(1).replace("%2F", "-").toUtf8()};
    }
    case kPublisher: {
        // Field 0 is the empty text before the first slash and field 1 is "landing", so
        // /landing/abstract-1 gives "abstract-1".
        const QString name = path.section('/', 2);
        if (!path.startsWith("/landing/") || name.isEmpty() || name == "nothing")
            return Html("<title>Not here</title>", "404 Not Found");
        if (name == "excluded")
            return {"", "302 Found\r\nLocation: " + m_servers[kExcluded]->origin().toUtf8() + "/x"};
        const QByteArray title = "<meta name=\"citation_title\" content=\"Paper " + name.toUtf8() + "\">";
        if (name.startsWith("abstract"))
            return Html(title);
        // chain-3 names chain-4, and so on. A suffix that isn't a number counts as 0 and leads to
        // chain-1.
        if (name.startsWith("chain-"))
            // A landing page that names another as its PDF, without end.
            return Html(title + "<meta name=\"citation_pdf_url\" content=\"" +
                        m_servers[kPublisher]->origin().toUtf8() + "/landing/chain-" +
                        QByteArray::number(name.section('-', 1).toInt() + 1) + "\">");
        // The address comes from the test and may hold an ampersand or a quote, which would break
        // the attribute if it weren't escaped.
        if (name.startsWith("elsewhere"))
            return Html(title + "<meta name=\"citation_pdf_url\" content=\"" +
                        QString::fromStdString(m_elsewherePdf).toHtmlEscaped().toUtf8() + "\">");
        // The folder alone decides whether the PDF host asks for its cookie. "protected-2" is
        // named as /protected/protected-2.pdf, other names as /files/NAME.pdf.
        const QString folder = name.startsWith("protected") ? "/protected/" : "/files/";
        return Html(title + "<meta name=\"citation_pdf_url\" content=\"" + (pdfs + folder + name).toUtf8() +
                    ".pdf\">");
    }
    case kPdfs: {
        if (path == "/signin")
            return {"<html>Signed in</html>",
                    "200 OK\r\nContent-Type: text/html\r\nSet-Cookie: pdfsession=ok; Path=/"};
        // The name keeps its ending: /files/pmid-12.pdf gives a PDF of "pmid-12.pdf".
        const QString name = path.section('/', -1);
        // The cookie is looked for as plain text in the request's head, so it has to come back
        // just as /signin set it.
        if (path.startsWith("/protected/") && !request.head.contains("pdfsession=ok"))
            // A sign-in page labelled as the file it keeps back.
            return {"<html>Please sign in</html>", "403 Forbidden\r\nContent-Type: application/pdf"};
        return {Pdf(name), "200 OK\r\nContent-Type: application/pdf"};
    }
    case kPubMed: {
        const QUrlQuery query(request.url);
        if (path.endsWith("/elink.fcgi")) {
            QByteArray sets;
            // Each PMID gets a set of its own: id=12,34 gives pmid-12.pdf and pmid-34.pdf. Without
            // ids the list is empty, but the answer is still a 200.
            for (const QString& id : query.queryItemValue("id").split(',', Qt::SkipEmptyParts))
                sets += "<IdUrlSet><Id>" + id.toUtf8() + "</Id><ObjUrl><Url>" + pdfs.toUtf8() +
                        "/files/pmid-" + id.toUtf8() +
                        ".pdf</Url><Attribute>full-text PDF</Attribute></ObjUrl></IdUrlSet>";
            return {"<eLinkResult><LinkSet><DbFrom>pubmed</DbFrom><IdUrlList>" + sets +
                        "</IdUrlList></LinkSet></eLinkResult>",
                    "200 OK\r\nContent-Type: text/xml"};
        }
        if (path.endsWith("/esearch.fcgi")) {
            // Fully decoded, because the brackets of [pmid] and [1au] may arrive percent-encoded
            // and are matched literally below.
            const QString term = query.queryItemValue("term", QUrl::FullyDecoded);
            QStringList ids;
            static const QRegularExpression pmid("(\\d+)\\[pmid\\]");
            for (auto match = pmid.globalMatch(term); match.hasNext();)
                ids << match.next().captured(1);
            // The first-author search counts only if the term names no PMID: "12[pmid] OR
            // 34[pmid]" finds 12 and 34, and a term with neither tag finds nothing.
            if (ids.isEmpty() && term.contains("[1au]"))
                ids << "777";
            QByteArray list;
            for (const QString& id : ids)
                list += "<Id>" + id.toUtf8() + "</Id>";
            return {"<eSearchResult><Count>" + QByteArray::number(ids.size()) + "</Count><IdList>" + list +
                        "</IdList></eSearchResult>",
                    "200 OK\r\nContent-Type: text/xml"};
        }
        return {"", "404 Not Found"};
    }
    // Until startLinksService() is called, even the description at /wsdl is not found.
    case kLinks: return m_linksService ? answerLinks(request) : Reply{"", "404 Not Found"};
    case kResolver: {
        const QUrlQuery query(request.url);
        // An OpenURL gets the page for a person to choose from unless it asks for XML. The links
        // that answerLinks() gives don't carry this parameter, so the caller has to add it.
        if (query.queryItemValue("sfx.response_type") != "multi_obj_xml")
            return Html("<title>Choose a source</title>");
        return {"<ctx_obj_set><ctx_obj><ctx_obj_targets><target><service_type>getFullTxt</service_type>"
                "<target_url>" +
                    pdfs.toUtf8() + "/files/openurl-" + query.queryItemValue("rft.atitle").toUtf8() +
                    ".pdf</target_url></target></ctx_obj_targets></ctx_obj></ctx_obj_set>",
                "200 OK\r\nContent-Type: text/xml"};
    }
    // The excluded host ends here. What matters about it is whether it was asked at all, which
    // requests() tells.
    default: return {"", "404 Not Found"};
    }
}

// Answers the description and the session page by path, and the SOAP calls by the element name
// found in the body, whatever path they were sent to.
Reply FullTextWeb::answerLinks(const LoopbackHttpServer::Request& request) const
{
    const QByteArray origin = m_servers[kLinks]->origin().toUtf8();
    const QString path = request.url.path();
    if (path == "/wsdl")
        return {
            "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
            "xmlns:wsdlsoap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><wsdl:service name=\"linksservices\">"
            "<wsdl:port name=\"links\"><wsdlsoap:address location=\"" +
                (m_linksEndpoint.empty() ? origin + "/linksservices/1.0/service"
                                         : QString::fromStdString(m_linksEndpoint).toHtmlEscaped().toUtf8()) +
                "\"/></wsdl:port></wsdl:service></wsdl:definitions>",
            "200 OK\r\nContent-Type: text/xml"};
    if (path == "/session")
        return {"<html>Session</html>",
                "200 OK\r\nContent-Type: text/html\r\nSet-Cookie: linkssession=ok; Path=/"};
    const auto envelope = [](const QByteArray& body) {
        return Reply{"<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                     "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "xmlns:ns1=\"urn:quillmarkweb/soapservices/linksservices1_0/service\"><SOAP-ENV:Body>" +
                         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
                     "200 OK\r\nContent-Type: text/xml; charset=utf-8"};
    };
    const QByteArray& call = request.body;
    // The names are matched with their closing bracket and without a namespace prefix. The bracket
    // keeps "GetFullText>" from matching a GetFullTextSignature call.
    if (call.contains("GetFullTextSignature>"))
        return envelope(
            "<ns1:GetFullTextSignatureResponse><Logstring></Logstring><FullTextSignature><xml><signature>" +
            QByteArray::fromStdString(CFileUtils::read(ScrapingRules::LocalRulesFile()).value_or(""))
                .toBase64() +
            "</signature></xml></FullTextSignature></ns1:GetFullTextSignatureResponse>");
    if (call.contains("AuthenticationUrl>"))
        return envelope("<ns1:AuthenticationUrlResponse><AuthenticationUrl>" + origin +
                        "/session</AuthenticationUrl></ns1:AuthenticationUrlResponse>");
    if (call.contains("GetFullText>")) {
        // The fault uses the same envelope but takes only its body, since it needs the status 500
        // instead of the envelope's 200.
        if (!request.head.contains("linkssession=ok"))
            return {envelope("<SOAP-ENV:Fault><faultcode>ns1:Server.Authorization</faultcode>"
                             "<faultstring>Sign in first</faultstring></SOAP-ENV:Fault>")
                        .body,
                    "500 Internal Server Error\r\nContent-Type: text/xml; charset=utf-8"};
        return envelope(
            "<ns1:GetFullTextResponse><Logstring></Logstring><FullTextLinks><links/></FullTextLinks>"
            "</ns1:GetFullTextResponse>");
    }
    if (call.contains("GetOpenURL>")) {
        // The record is XML escaped within the SOAP body, so its tags begin with &lt;. A style
        // element around the title is skipped, and "Some  Paper" becomes "Some-Paper", which the
        // resolver turns into openurl-Some-Paper.pdf.
        static const QRegularExpression title("&lt;title&gt;(?:&lt;style[^&]*&gt;)?([^&]*)&lt;");
        const QString name = title.match(QString::fromUtf8(call)).captured(1).simplified().replace(' ', '-');
        return envelope(
            "<ns1:GetOpenURLResponse><Logstring></Logstring><OpenURLLinks><links><record>"
            "<link class=\"provider-html\" type=\"openurl\" href=\"" +
            m_servers[kResolver]->origin().toUtf8() + "/sfx?rft.atitle=" + name.toUtf8() +
            "&amp;rfr_id=info:sid/quillmark\"/></record></links></OpenURLLinks></ns1:GetOpenURLResponse>");
    }
    return {"", "404 Not Found"};
}

// Starts from the shipped rules each time and overwrites the local ones, so a second call doesn't
// build on the first. Throws if the shipped rules are empty or unreadable, or if either file can't
// be written.
void FullTextWeb::install() const
{
    std::string rules = CFileUtils::read(ScrapingRules::ShippedRulesFile()).value_or(std::string());
    if (rules.empty())
        throw std::runtime_error("The shipped rules could not be read.");
    Replace(rules, "prefix=\"https://doi.org/\"", "prefix=\"" + origin(kDoi) + "/\"");
    Replace(rules, "https://eutils.ncbi.nlm.nih.gov/entrez/eutils/", origin(kPubMed) + "/eutils/");
    // The same host + 2 as in the constructor: kExcluded is 4, so the rules exclude 127.0.0.6. The
    // two have to change together.
    Replace(rules, "text=\"example.invalid\"", "text=\"127.0.0." + std::to_string(kExcluded + 2) + "\"");
    const std::string delay = std::to_string(m_delayMs);
    static const QRegularExpression delays("(generic-query-delay|same-task-query-delay)=\"\\d+\"");
    // Both kinds of delay get the same value: with 50, generic-query-delay="3000" becomes
    // generic-query-delay="50".
    rules = QString::fromStdString(rules)
                .replace(delays, "\\1=\"" + QString::fromStdString(delay) + "\"")
                .toStdString();
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    if (!CFileUtils::write(ScrapingRules::LocalRulesFile(), rules))
        throw std::runtime_error("The rules could not be written.");
    // The links service isn't there: its address answers nothing that it knows. The profile's other settings
    // stay, such as the sync server that it names.
    const CPath file = CPath(folder) / L"Settings.xml";
    QString settings = QString::fromStdString(CFileUtils::read(file).value_or(std::string()));
    // The inverted greediness makes .* stop at the first closing tag, so that settings between two
    // such elements aren't removed with them. The dot has to match line breaks too, as an element
    // may span lines.
    static const QRegularExpression ours("<(web|fft)>.*</\\1>",
                                         QRegularExpression::DotMatchesEverythingOption |
                                             QRegularExpression::InvertedGreedinessOption);
    settings.remove(ours);
    // A missing or empty file, or one without a closing settings tag, is replaced by an empty
    // frame, as the next step needs that tag to insert before.
    if (!settings.contains("</settings>"))
        settings = "<settings></settings>";
    settings.replace("</settings>",
                     QString::fromStdString("<web><sslserver>" + origin(kLinks) +
                                            "</sslserver></web><fft><enable-logs>on</enable-logs>"
                                            "</fft></settings>"));
    if (!CFileUtils::write(file, settings.toStdString()))
        throw std::runtime_error("The settings could not be written.");
    // Comes after the write, so that this process reads the addresses just written.
    CSitePrefs::ReadSettings();
}
