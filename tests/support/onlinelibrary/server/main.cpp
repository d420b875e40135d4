// The online library's service on 127.0.0.1: the ten operations of "qwserver", its description, the sign-in
// page that opens a session by cookie, and a page of its own by which a test changes how it answers.

#include "citation/xml/CXMLPersist.h"
#include "citation/xml/FormatXml.h"
#include "engine/automation/CitedRecord.h"
#include "engine/automation/DocumentFormatter.h"
#include "engine/match/CitationMatcher.h"
#include "foundation/record/QMRecord.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/EngineBinding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QUrlQuery>

#include "QwServeH.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include <arpa/inet.h>
#include <sys/socket.h>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace {

// All that the server knows, kept in memory for as long as it runs. main fills it from the command
// line, Get changes it by sign-ins and by /control, and the operations read it and use up what was
// set for one answer. Requests are served one after another on a single thread, so it has no lock.
struct Service {
    // From e-mail address to password.
    std::map<std::string, std::string> accounts;
    // The values of the SID cookies handed out by the sign-in. A value that isn't here counts as
    // an ended session, so clearing the set ends them all.
    std::set<std::string> sessions;
    struct Record {
        std::string xml;
        // What SearchedText makes of the xml, worked out once when the record is added. It is
        // empty where the xml couldn't be read, and then no search finds the record.
        std::wstring searched;
    };
    std::vector<Record> records;
    // Those of the groups that others share with the account.
    std::vector<Record> sharedRecords;
    std::vector<std::string> styles;
    // The path of the request log. main sets it before anything is served.
    QString log;
    // Has no slash at its end, since "/app" and "/qwserver" are appended to it. It is known only
    // once the port is bound.
    std::string address;
    // What the next answers do, as /control sets it.
    int stallSeconds = 0;
    // The next answer's head and then a blank at that interval, until the client hangs up.
    int trickleMs = 0;
    // The operation whose next call fails, by the name that it passes to Prepare; empty for none.
    std::string fault;
    // The SOAP version of that fault: a service may answer in 1.2 whatever it was asked in.
    int faultVersion = 1;
    // Where the sign-in is, where the test named another server.
    std::string application;
    // Its text where the test gave one, as "" or 2 MB of it, in place of the service's own.
    std::optional<std::string> faultText;
    // Whether the session check answers that a session is active.
    bool active = true;
    // The next answer of that operation holds, where its XML should be, a text that isn't.
    std::string garbled;
};

Service gService;

// The third column is a pattern for a second namespace that gSOAP accepts in a request, which lets
// SOAP 1.2 in beside 1.1. The row of nulls ends the table.
SOAP_NMAC struct Namespace kNamespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", "urn:quillmarkweb/soapservices/qwserver", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// The file is opened and closed for each line, so a line can be read from outside as soon as this
// returns. The operations log before they do anything else, so a call that is refused or made to
// fail is in the log too. If the file can't be opened, the line is dropped and the call goes on.
void Log(const std::string& line)
{
    QFile file(gService.log);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + "\n").c_str());
}

// The arguments after the '?', decoded: "/control?fault=HelpUrl&version=2" gives fault = "HelpUrl"
// and version = "2". Without a '?' the map is empty, and of a name given twice the last value
// stays.
std::map<std::string, std::string> Query(const char* path)
{
    std::map<std::string, std::string> arguments;
    const QString text = QString::fromUtf8(path);
    const qsizetype mark = text.indexOf('?');
    if (mark >= 0) {
        for (const auto& [name, value] : QUrlQuery(text.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
            arguments[name.toStdString()] = value.toStdString();
    }
    return arguments;
}

std::string PathOf(const char* path)
{
    const std::string text = path;
    // Without a '?' find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('?'));
}

int Page(soap* context, int status, const std::string& type, const std::string& body)
{
    context->http_content = type.c_str();
    // Must be set before soap_response, which writes the head and with it the body's length.
    context->length = body.size();
    // Each step runs only if those before it gave 0. At the first failure the connection is
    // closed, as the client can't be sent a whole page any more.
    if (soap_response(context, status) || soap_send_raw(context, body.data(), body.size()) ||
        soap_end_send(context))
        return soap_closesock(context);
    return SOAP_OK;
}

std::string Description()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/" xmlns:wsdlsoap="http://schemas.xmlsoap.org/wsdl/soap/" name="qwserver">
<wsdl:service name="qwserver"><wsdl:port name="qwserverSoap"><wsdlsoap:address location=")" +
           gService.address + R"(/qwserver"/></wsdl:port></wsdl:service></wsdl:definitions>)";
}

// The pages: the description, the application with its sign-in, and the test's controls.
int Get(soap* context)
{
    const std::string path = PathOf(context->path);
    // Not const, because [] below adds an empty value for a name that wasn't sent. So "/app"
    // without func gets the plain page, and a sign-in without a username looks for the account "".
    std::map<std::string, std::string> query = Query(context->path);
    if (path == "/wsdl")
        return Page(context, SOAP_HTML, "text/xml; charset=utf-8", Description());
    if (path == "/app") {
        if (query["func"] != "slogin")
            return Page(context, SOAP_HTML, "text/html; charset=utf-8",
                        "<html><body>Quillmark online</body></html>");
        const auto account = gService.accounts.find(query["username"]);
        // Logged before the password is compared, so a failed sign-in shows in the log as well.
        Log("Sign in " + query["username"]);
        // A failed sign-in gets an ordinary page too. Apart from the text, the client can tell it
        // by the SID cookie that doesn't come.
        if (account == gService.accounts.end() || account->second != query["password"])
            return Page(context, SOAP_HTML, "text/html; charset=utf-8",
                        "<html><body>Sign-in failed</body></html>");
        const std::string session = std::to_string(QRandomGenerator::global()->generate64());
        gService.sessions.insert(session);
        // Must come before Page, which sends the head that carries the cookie. The path "/" makes
        // the client send it to /qwserver as well, though it was set at /app.
        soap_set_cookie(context, "SID", session.c_str(), nullptr, "/");
        return Page(context, SOAP_HTML, "text/html; charset=utf-8", "<html><body>Welcome</body></html>");
    }
    if (path == "/control") {
        // Each argument is looked at by itself, so one request can change several things, and
        // whatever it doesn't name stays as it was.
        if (query.contains("expire"))
            gService.sessions.clear();
        if (query.contains("stall"))
            gService.stallSeconds = std::stoi(query["stall"]);
        if (query.contains("trickle"))
            gService.trickleMs = std::stoi(query["trickle"]);
        if (query.contains("fault")) {
            gService.fault = query["fault"];
            gService.faultVersion = query["version"] == "2" ? 2 : 1;
            // Drops a text left by an earlier request, which would otherwise end up in this fault.
            // With bytes=0 the text is there but empty, and Prepare tells that from no text at
            // all.
            gService.faultText.reset();
            if (query.contains("bytes"))
                gService.faultText = std::string(std::stoul(query["bytes"]), 'x');
        }
        // An empty value brings back the server's own sign-in, since ns1__ApplicationUrl falls
        // back to it.
        if (query.contains("application"))
            gService.application = query["application"];
        if (query.contains("active"))
            gService.active = query["active"] != "0";
        if (query.contains("garble"))
            gService.garbled = query["garble"];
        return Page(context, SOAP_HTML, "text/plain", "ok");
    }
    return Page(context, 404, "text/plain", "not found");
}

bool SignedIn(soap* context)
{
    // Null when the client sent no such cookie, which counts as not signed in.
    const char* session = soap_cookie_value(context, "SID", nullptr, nullptr);
    return session && gService.sessions.contains(session);
}

// A fault with a code of the service's own, as it answers.
int Fault(soap* context, const char* code, const std::string& text)
{
    // This fills in a standard code, which the next line replaces, so the two can't change places.
    // soap_faultcode finds the code's place by the SOAP version, so a change of version has to
    // come before this call. The copied code belongs to the context and lasts until soap_end.
    soap_receiver_fault(context, text.c_str(), nullptr);
    *::soap_faultcode(context) = soap_strdup(context, code);
    return SOAP_FAULT;
}

int Refuse(soap* context)
{
    return Fault(context, "SOAP-ENV:Server.Authorization.InvalidSession", "Your session has ended.");
}

// Every term of the query, "+word*" or "+\"a phrase\"", is a word or the beginning of one in some field.
// What a search looks in: the record's fields, lower-cased, each between blanks. Kept with the record.
std::wstring SearchedText(const std::string& xml)
{
    QMRecord record;
    // A record that can't be read gets an empty text, for which Matches answers false.
    if (!LoadXML(xml, record))
        return {};
    std::wstring text;
    // An author "Smith" and a year "2004" give " smith  2004 ". The blanks keep a word from
    // running on into the next field, and they give Matches a character to look at on both sides
    // of a word at either end.
    for (const auto& [field, value] : record.fields())
        text += L" " + value.text() + L" ";
    // Matches lower-cases the query in the same way; the two must stay alike or capitals would no
    // longer be found.
    std::ranges::transform(text, text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// Empty both for a record without a number and for one that can't be read. AddRecords takes empty
// as "can't be compared", not as a number that two records share.
std::wstring NumberOf(const std::string& xml)
{
    QMRecord record;
    if (!LoadXML(xml, record))
        return {};
    const auto found = record.fields().find(Field::RecordNumber);
    return found == record.fields().end() ? std::wstring() : found->second.text();
}

// Whether every term of the query is in the text, which must come from SearchedText. Each term
// begins at a '+', and the first one that isn't found settles the answer. A query without a '+'
// has no terms, so it matches any record whose text isn't empty.
bool Matches(const std::wstring& text, const std::string& query)
{
    if (text.empty())
        return false;
    std::wstring terms = UTF8ToWide(query);
    std::ranges::transform(terms, terms.begin(), [](wchar_t c) { return std::towlower(c); });
    // For "+smi* +"a phrase"" the first term begins at 0 and ends at the blank at 5, which gives
    // "smi*". The second begins at 6; its closing quote is at 16, so it ends at 17 and the blank
    // inside the phrase doesn't cut it short.
    for (std::size_t at = 0; (at = terms.find(L'+', at)) != std::wstring::npos;) {
        std::size_t end = terms[at + 1] == L'"' ? terms.find(L'"', at + 2) + 1 : terms.find(L' ', at);
        // A missing closing quote gives npos + 1, which is 0, and a last word without a blank
        // after it gives npos. In both cases the term runs to the end of the query.
        if (end == 0 || end == std::wstring::npos)
            end = terms.size();
        std::wstring term = terms.substr(at + 1, end - at - 1);
        at = end;
        // The star has to go before the text is searched, as it is a mark of the query and not
        // part of the word.
        const bool prefix = term.ends_with(L'*');
        if (prefix)
            term.pop_back();
        if (term.size() > 1 && term.front() == L'"')
            term = term.substr(1, term.size() - 2);
        bool found = false;
        // A hit inside a longer word doesn't end the search. For "art" in " smart art " the hit at
        // 3 fails, as an 'm' stands before it, and the one at 7 is taken.
        for (std::size_t hit = text.find(term); hit != std::wstring::npos && !found;
             hit = text.find(term, hit + 1)) {
            const wchar_t after = text[hit + term.size()];
            // A term must begin where a word begins, and must end where one ends unless it had a
            // star: "cat*" finds "category" and "cat" doesn't.
            found = !std::iswalnum(text[hit - 1]) && (prefix || !std::iswalnum(after));
        }
        if (!found)
            return false;
    }
    return true;
}

// Writes the text once, without its styles, and then the styles as a list of positions in it. The
// caller has already opened the element that holds both.
void WriteStyledText(CXmlWriter& writer, const CStyledString& text)
{
    writer.AddElement("display-text", text.text());
    writer.OpenElement("styles");
    // A run knows only its length, so its start is the sum of those before it: runs of 5, 3 and 4
    // characters start at 0, 5 and 8.
    int start = 0;
    for (const CStyleRunElement& run : text.runs()) {
        writer.OpenElement("style");
        writer.AddAttribute("start", start);
        writer.AddAttribute("face", run.style.face);
        // A font number or a size of 0 is left out, so the reader sees no attribute instead of a
        // 0.
        if (const int font = WT::NumberOfFont(run.style.font.text()))
            writer.AddAttribute("font", font);
        if (run.style.size)
            writer.AddAttribute("size", run.style.size);
        writer.CloseElement();
        start += run.length;
    }
    writer.CloseElement();
}

// The request's citations, each with its record.
WT::FormatSpec ReadRequest(const std::string& xml)
{
    WT::FormatSpec spec;
    using WT::CXMLPersist;
    // The handlers follow the nesting of the request: the outer one knows the children of REQUEST,
    // the next one each Cite, and the inner one the children of a Cite. Each fills its part of
    // spec directly. An element that none of them names gets an empty handler, so its content
    // leaves no trace in spec.
    WT::LoadObject(
        xml, "REQUEST",
        CXMLPersist{.OnStartElem = [&spec](std::string_view name,
                                           const WT::XmlAttributeList&) -> CXMLPersist {
            if (name == "Style")
                return WT::ReadValue(spec.Style);
            if (name == "StartingRefnum")
                return WT::ReadValue(spec.StartingRefnum);
            if (name != "Citations")
                return {};
            return WT::ReadChildren("Cite", [&spec](const WT::XmlAttributeList& attributes) -> CXMLPersist {
                // The handlers of this Cite's children keep a reference to the new element. It
                // holds because the vector grows again only when the next Cite begins, after they
                // are done.
                WT::FormattedCitation& cite = spec.Citations.emplace_back();
                for (const auto& attribute : attributes) {
                    if (attribute.name == "ExcludeAuth")
                        cite.ExcludeAuth = WT::LeadingNumber(attribute.value) != 0;
                    if (attribute.name == "ExcludeYear")
                        cite.ExcludeYear = WT::LeadingNumber(attribute.value) != 0;
                }
                return {.OnStartElem = [&cite](std::string_view child,
                                               const WT::XmlAttributeList& childAttributes) -> CXMLPersist {
                    if (child == "Prefix")
                        return WT::ReadValue(cite.Prefix);
                    if (child == "Suffix")
                        return WT::ReadValue(cite.Suffix);
                    if (child == "Pages")
                        return WT::ReadValue(cite.Pages);
                    // Kept as XML text, because Format also puts it into its answer.
                    if (child == "record")
                        return WT::CaptureElement(cite.RecordXML, "record", childAttributes);
                    if (child == "Footnote")
                        return WT::ReadNumber(
                            [&cite](int value) { cite.Footnote = static_cast<WT::FootnoteInfo>(value); });
                    if (child == "Contiguous")
                        return WT::ReadValue(cite.Contiguous);
                    if (child == "NoteID")
                        return WT::ReadValue(cite.NoteID);
                    if (child == "SectionID")
                        return WT::ReadValue(cite.SectionID);
                    return {};
                }};
            });
        }});
    return spec;
}

// Turns a request into the text of the answer: a manuscript with the citations, each beside its
// record, and then the reference list with its indents. Whatever FormatDocument throws passes
// through to ns1__FormatBibliography, which makes a fault of it.
std::string Format(const std::string& request)
{
    WT::FormatSpec spec = ReadRequest(request);
    // Both are new for each request, so nothing from one manuscript is carried over into the next.
    Engine::CitationMatcher matcher;
    Engine::CitedRecordCache cache;
    const WT::FormatResult result = Engine::FormatDocument(spec, matcher, cache);
    CXmlWriter writer;
    writer.OpenElement("manuscript");
    writer.OpenElement("citations");
    for (std::size_t index = 0; index < result.citations.size(); ++index) {
        writer.OpenElement("citation");
        WriteStyledText(writer, result.citations[index].FormattedText);
        writer.OpenElement("reference-data");
        // The formatted citations and those of the request are paired by index, so the two lists
        // must keep the same order. The record goes in as markup, since escaping it would turn its
        // elements into plain text.
        writer.AddMarkup(spec.Citations[index].RecordXML);
        writer.CloseElement();
        writer.CloseElement();
    }
    writer.CloseElement();
    writer.OpenElement("reference-list");
    for (const WT::RefListItem& item : result.referenceList) {
        writer.OpenElement("reference");
        WriteStyledText(writer, item.Text);
        writer.OpenElement("indents");
        for (const int indent : item.Indents)
            writer.AddElement("indent", indent);
        writer.CloseElement();
        writer.CloseElement();
    }
    writer.CloseElement();
    writer.CloseElement();
    return writer.GetOutput();
}

// Adds the records of an exported text to a list, the account's own unless another is given, and
// returns how many were new: of three records, one of them held already, it returns 2. A record
// without a number can't be compared and is added each time.
int AddRecords(const std::string& xml, std::vector<Service::Record>& records = gService.records)
{
    const std::size_t before = records.size();
    WT::LoadObject(xml, "xml", WT::ReadChildren("records", [&records](const WT::XmlAttributeList&) {
                       return WT::ReadChildren("record", [&records](const WT::XmlAttributeList& attributes) {
                           // Shared with the OnEnd handler below, which runs when this function
                           // has long returned its handlers to the reader.
                           auto captured = std::make_shared<std::wstring>();
                           WT::CXMLPersist capture = WT::CaptureElement(*captured, "record", attributes);
                           // Wraps the OnEnd that CaptureElement made. That one must run first, as
                           // it finishes the captured text.
                           capture.OnEnd = [end = capture.OnEnd, captured, &records] {
                               end();
                               std::string record = ToUTF8(*captured);
                               // A record that the library holds already, by its number, isn't taken again.
                               const std::wstring number = NumberOf(record);
                               // Only the list being filled is compared, so the same number may be
                               // both among the account's records and among the shared ones.
                               // Records added earlier from the same text count as held.
                               if (!number.empty() &&
                                   std::ranges::any_of(records, [&](const Service::Record& held) {
                                       return NumberOf(held.xml) == number;
                                   }))
                                   return;
                               // Worked out before the push, because the record is moved away
                               // there.
                               std::wstring searched = SearchedText(record);
                               records.push_back({std::move(record), std::move(searched)});
                           };
                           return capture;
                       });
                   }));
    return static_cast<int>(records.size() - before);
}

// Before each answer: the stall, the trickle and the fault that the test asked for.
int Prepare(soap* context, const std::string& operation)
{
    // The exchange puts the value back to 0, so only one answer waits. The sleep is on the
    // server's only thread, so other clients wait with it.
    if (gService.stallSeconds > 0)
        QThread::sleep(std::exchange(gService.stallSeconds, 0));
    // Written straight to the socket, past gSOAP, because the answer must stay unfinished. The XML
    // declaration makes it look like the start of a real one.
    if (const int every = std::exchange(gService.trickleMs, 0); every > 0) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: "
                                 "close\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // Once the client has hung up, send fails and the loop ends. MSG_NOSIGNAL makes that an
        // error instead of a SIGPIPE, which would end the server.
        if (::send(context->socket, head.data(), head.size(), MSG_NOSIGNAL) > 0)
            while (::send(context->socket, " ", 1, MSG_NOSIGNAL) == 1)
                QThread::msleep(static_cast<unsigned long>(every));
        soap_closesock(context);
        // Not 0, so the operation returns at once and doesn't build an answer for a connection
        // that is closed.
        return SOAP_EOF;
    }
    // A fault set for another operation stays in place until that one is called.
    if (!gService.fault.empty() && gService.fault == operation) {
        // Tests whether there is a text, not whether it is empty, so a fault with an empty text is
        // possible. The exchange takes the text out, and clearing the name makes the next call
        // succeed again.
        if (const auto text = std::exchange(gService.faultText, std::nullopt)) {
            gService.fault.clear();
            return Fault(context, "SOAP-ENV:Server.Internal", *text);
        }
        if (gService.faultVersion == 2) {
            // Before Fault, so that the code is written where SOAP 1.2 keeps it. In this version
            // the general code is called Receiver and not Server.
            soap_set_version(context, 2);
            return Fault(context, "SOAP-ENV:Receiver",
                         "The service failed at " + std::exchange(gService.fault, ""));
        }
        return Fault(context, "SOAP-ENV:Server.Internal",
                     "The service failed at " + std::exchange(gService.fault, ""));
    }
    return SOAP_OK;
}

} // namespace

namespace QwServe {

int ns1__ApplicationUrl(struct soap* context, std::string& url)
{
    Log("ApplicationUrl");
    if (const int status = Prepare(context, "ApplicationUrl"))
        return status;
    // Needs no session, as a client asks for this address in order to sign in.
    url = gService.application.empty() ? gService.address + "/app" : gService.application;
    return SOAP_OK;
}

int ns1__IsSessionUserActive(struct soap* context, std::string, std::string username, int& active)
{
    Log("IsSessionUserActive " + username);
    // Comes before the session check here, so a stall or fault set for this operation takes effect
    // without a sign-in too. The library operations below check the session first, and a call that
    // they refuse leaves the stall or fault for a later one.
    if (const int status = Prepare(context, "IsSessionUserActive"))
        return status;
    // A session that the service doesn't know is refused, as every call's is.
    if (!SignedIn(context))
        return Refuse(context);
    active = gService.active ? 1 : 0;
    return SOAP_OK;
}

int ns1__HelpUrl(struct soap* context, ns1__ArrayOfString*, std::string& url)
{
    Log("HelpUrl");
    url = gService.address + "/app?func=help";
    // Runs last, but its status still decides: anything but 0 makes the call fail, though the url
    // is filled in.
    return Prepare(context, "HelpUrl");
}

int ns1__GetOutputStyles(struct soap* context, std::string, ns1__GetOutputStylesResponse& response)
{
    Log("GetOutputStyles");
    if (!SignedIn(context))
        return Refuse(context);
    // Allocated in the context, so soap_destroy frees it after the answer is sent; nothing here
    // may delete it.
    response.GetOutputStylesResult = soap_new_ns1__ArrayOfString(context);
    response.GetOutputStylesResult->string = gService.styles;
    return Prepare(context, "GetOutputStyles");
}

int ns1__SearchLibrary(struct soap* context, std::string, std::string xml, int sharedOnly,
                       std::string& result)
{
    Log("SearchLibrary " + xml + (sharedOnly ? " shared" : ""));
    if (!SignedIn(context))
        return Refuse(context);
    if (const int status = Prepare(context, "SearchLibrary"))
        return status;
    result = "<xml><records>";
    // Both lists have the same type, so the choice is a reference to one of them and no record is
    // copied.
    for (const Service::Record& record : sharedOnly ? gService.sharedRecords : gService.records) {
        if (Matches(record.searched, xml))
            result += record.xml;
    }
    result += "</records></xml>";
    // The whole result is replaced, so the call itself succeeds and only its content isn't XML.
    // Clearing the name limits this to one answer.
    if (gService.garbled == "SearchLibrary") {
        gService.garbled.clear();
        result = "The service is busy.";
    }
    return SOAP_OK;
}

int ns1__FormatBibliography(struct soap* context, std::string, std::string xml, std::string& result)
{
    Log("FormatBibliography");
    if (!SignedIn(context))
        return Refuse(context);
    if (const int status = Prepare(context, "FormatBibliography"))
        return status;
    // An exception must not leave the operation, as nothing in main catches it and the server
    // would end. The client gets its text as a fault instead.
    try {
        QElapsedTimer formatting;
        formatting.start();
        result = Format(xml);
        // The division is by a double, so parts of a millisecond are kept: 2500000 ns is logged as
        // 2.500000 ms. A request that fails to format has no such line.
        Log("Formatted in " + std::to_string(formatting.nsecsElapsed() / 1'000'000.0) + " ms");
    } catch (const std::exception& failure) {
        return Fault(context, "SOAP-ENV:Server.Format", failure.what());
    } catch (...) {
        return Fault(context, "SOAP-ENV:Server.Format", "The formatter failed.");
    }
    return SOAP_OK;
}

int ns1__ExportEmbeddedLibrary(struct soap* context, std::string, std::string xml, int& added)
{
    Log("ExportEmbeddedLibrary");
    if (!SignedIn(context))
        return Refuse(context);
    if (const int status = Prepare(context, "ExportEmbeddedLibrary"))
        return status;
    // Goes into the account's own records, where the next search finds them. The count leaves out
    // those that were held already, so sending the same numbered records twice gives 0 the second
    // time.
    added = AddRecords(xml);
    return SOAP_OK;
}

// This operation and the two after it are in the service's interface, so soap_serve needs a
// function for each. They answer with a fault whatever they are sent, without a look at the
// session and without a line in the log.
int ns1__CaptureCitations(struct soap* context, std::string, std::string, std::string, std::string,
                          std::string, ns1__CaptureCitationsResponse&)
{
    return soap_receiver_fault(context, "Server.NotOffered", "Not offered here.");
}

int ns1__RisImport(struct soap* context, std::string, std::string, std::string, std::string, std::string,
                   ns1__RisImportResponse&)
{
    return soap_receiver_fault(context, "Server.NotOffered", "Not offered here.");
}

int ns1__DirectImport(struct soap* context, std::string, std::string, std::string, int, int&)
{
    return soap_receiver_fault(context, "Server.NotOffered", "Not offered here.");
}

} // namespace QwServe

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("The online library's service, on 127.0.0.1.");
    options.addHelpOption();
    options.addOption({"port", "The port; 0 for a free one, which is printed.", "port", "0"});
    options.addOption({"data", "The folder of its request log.", "folder"});
    options.addOption({"account", "Adds an account: e-mail:password.", "account"});
    options.addOption({"records", "A file of records as exported, <xml><records>...", "file"});
    options.addOption(
        {"shared-records", "Records of groups shared with the account, in the same form.", "file"});
    options.addOption({"style", "Offers this output style; the default is a few that are shipped.", "name"});
    options.process(application);
    // showHelp ends the program with that exit code, so the code below can count on the folder.
    if (!options.isSet("data"))
        options.showHelp(2);

    gService.log = options.value("data") + "/requests.log";
    // The formatter asks the engine's services for word lists and reference types.
    if (!BindEngine(EngineBundlePath())) {
        std::fprintf(stderr, "The engine can't be loaded.\n");
        return 1;
    }
    // Split at the first colon only, so a password may contain more of them: "a@b:c:d" is the
    // account "a@b" with the password "c:d".
    for (const QString& account : options.values("account"))
        gService.accounts[account.section(':', 0, 0).toStdString()] = account.section(':', 1).toStdString();
    for (const QString& style : options.values("style"))
        gService.styles.push_back(style.toStdString());
    // Only where no style was named; otherwise the list is just the named ones, in the order
    // given.
    if (gService.styles.empty())
        gService.styles = {"APA 6th", "Author-Date", "Numbered", "Vancouver"};
    if (options.isSet("records")) {
        QFile file(options.value("records"));
        if (!file.open(QIODevice::ReadOnly))
            options.showHelp(2);
        // Goes through the same path as an export by a client, so a number that comes twice in the
        // file is taken once.
        AddRecords(file.readAll().toStdString());
    }
    if (options.isSet("shared-records")) {
        QFile file(options.value("shared-records"));
        if (!file.open(QIODevice::ReadOnly))
            options.showHelp(2);
        AddRecords(file.readAll().toStdString(), gService.sharedRecords);
    }

    // One request to a connection, so that a client that keeps one open holds up no other.
    soap* listener = soap_new1(SOAP_C_UTFSTRING);
    // Lets the server take a given port again soon after a stop, while old connections on it are
    // still closing.
    listener->bind_flags = SO_REUSEADDR;
    if (!soap_valid_socket(soap_bind(listener, "127.0.0.1", options.value("port").toInt(), 16))) {
        soap_print_fault(listener, stderr);
        return 1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks one at the bind, and only the socket can tell which.
    getsockname(listener->master, reinterpret_cast<sockaddr*>(&bound), &length);
    const int port = ntohs(bound.sin_port);
    // Must be set before the first request, since the description and the sign-in and help
    // addresses are built from it.
    gService.address = "http://127.0.0.1:" + std::to_string(port);
    std::printf("online library on %d\n", port);
    // Into a pipe the output is buffered, and whoever waits for this line to learn the port would
    // not get it while the loop runs.
    std::fflush(stdout);
    for (;;) {
        // A failed accept costs only that connection; the server goes on to the next.
        if (!soap_valid_socket(soap_accept(listener)))
            continue;
        soap_set_namespaces(listener, kNamespaces);
        // soap_serve passes a GET to this function, while a POST goes to the operation that its
        // body names. Thus the pages and the service share one port.
        listener->fget = Get;
        QwServe::soap_serve(listener);
        // Frees what the request allocated, as the context is used again for the next one. The C++
        // objects go first, then soap_end frees the remaining data.
        soap_destroy(listener);
        soap_end(listener);
    }
}
