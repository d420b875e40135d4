#include "web/venuefit/Venuefit.h"

#include "web/SitePrefs.h"
#include "web/SoapCall.h"
#include "web/SoapConnection.h"
#include "web/sync/SyncTransport.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <stdsoap2.h>

#include <cmath>
#include <cstdint>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Venuefit {
namespace {

enum Call { kAuthenticate = 12, kRefreshAuthentication = 13, kAddCitations = 14, kGetRequestID = 15 };

constexpr const char* kInvalidUserCredentials = "Server.AuthenticationToken.invalidUserCredentials";
// An answer that lacks what the call asked for.
constexpr int kNoResult = 39;

std::string Quoted(std::string_view text)
{
    return QJsonDocument(QJsonArray{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))})
        .toJson(QJsonDocument::Compact)
        .mid(1)
        .chopped(1)
        .toStdString();
}

std::string Member(const char* name, const std::string& value)
{
    return Quoted(name) + ":" + value;
}

std::string Text(const CBasePtr<Transfer::ITransferDetails>& details, const char* key)
{
    std::string value;
    if (const int status = details->GetInfo(key, value))
        throw status;
    return value;
}

std::string Post(soap* context, const std::string& url, const std::string& body)
{
    soap_begin(context);
    soap_set_omode(context, SOAP_IO_STORE);
    const auto fail = [context] {
        const int code = context->error;
        // The secure connection's reason, where that is what failed.
        const char* reason = code == CSoapException::kSslError ? soap_fault_string(context) : nullptr;
        std::string description = reason ? reason : "";
        soap_closesock(context);
        throw CSoapException(code, {}, std::move(description));
    };
    if (soap_POST(context, url.c_str(), nullptr, "application/json; charset=utf-8") ||
        soap_send_raw(context, body.data(), body.size()) || soap_end_send(context))
        fail();
    if (soap_begin_recv(context))
        fail();
    // The runtime takes a connection that closes before the length that the head declared as the reply's
    // end: what came is then the start of an answer, which would read as a page that isn't the service's.
    // The length of a compressed reply is that of what came, not of what it expands to.
    const std::uint64_t declared = context->zlib_in == SOAP_ZLIB_NONE ? context->length : 0;
    size_t length = 0;
    const char* bytes = soap_http_get_body(context, &length);
    std::string answer = bytes ? std::string(bytes, length) : std::string();
    if (soap_end_recv(context))
        fail();
    if (declared > 0 && length < declared) {
        soap_closesock(context);
        throw CSoapException(CSoapException::kEndOfInput);
    }
    soap_closesock(context);
    return answer;
}

QString TextOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// Throws the service's error, at the top of the answer or in its first result.
void FailJSONError(const QJsonObject& answer)
{
    const QJsonObject first = answer["api"].toArray().at(0).toObject();
    const QString code = answer["errc"].isString() ? answer["errc"].toString() : TextOf(first["errc"]);
    const QString message = answer["errm"].isString() ? answer["errm"].toString() : TextOf(first["errm"]);
    if (!code.isEmpty() && code != "null" && !message.isEmpty())
        throw CSoapException(CSoapException::kFault, code.toStdString(), message.toStdString());
}

// One call on the worker's thread; the first result of the answer.
QJsonValue Exchange(int call, const std::string& url, const std::string& request,
                    OVServices::IProgress* progress)
{
    Web::SoapCall soapCall(url, progress);
    // Each of the service's answers is a few lines: one that trickled would hold the caller for good.
    soapCall.connection().boundCallsAsAWhole();
    const Web::SoapCall::Reporting reporting(soapCall, call);
    auto answer = std::make_shared<QJsonObject>();
    soapCall.Invoke(call, [url, request, answer](soap* context) {
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(Post(context, url, request)));
        if (!document.isObject())
            throw CSoapException(kNoResult);
        FailJSONError(document.object());
        *answer = document.object();
    });
    return (*answer)["api"].toArray().at(0).toObject()["rval"];
}

[[noreturn]] void TranslateSoapException(const CSoapException& failure,
                                         const CBasePtr<Transfer::ITransferDetails>& details)
{
    std::string message;
    int code = kOther;
    switch (failure.GetErrorCode()) {
    case CSoapException::kEndOfInput:
    case 1:
    case 3:
    case CSoapException::kTcpError:
    case CSoapException::kHttpError:
        message = "Quillmark could not connect to the online service.\n\nThis may be due to a temporary "
                  "Internet or "
                  "Server error. Please try again.";
        code = kNoConnection;
        break;
    case 13:
    case kNoResult:
        message = "The online service is unavailable.\n\nThis online service or feature is not yet publicly "
                  "available.\n\nPlease try again later when it is.";
        code = kUnavailable;
        break;
    case CSoapException::kFault:
        details->SetInfo(Transfer::akErrorCode, failure.GetFaultCode().c_str());
        message = ShownFaultText(failure.GetDescription());
        code = failure.GetFaultCode() == kInvalidUserCredentials ? kInvalidCredentials : kOther;
        if (message.empty())
            message = "An error has occurred while communicating with the Quillmark server. (" +
                      std::to_string(failure.GetErrorCode()) +
                      ")\n\nConsult Quillmark documentation or Help for more information.";
        break;
    case CSoapException::kCancelled: code = kCancelled; break;
    default: {
        const std::string words = SoapStatusText(failure.GetErrorCode(), failure.GetDescription());
        message = "An error has occurred while communicating with the Quillmark server. (" +
                  std::to_string(failure.GetErrorCode()) + ")\n\n" + (words.empty() ? "" : words + "\n\n") +
                  "Consult Quillmark documentation or Help for more information.";
    }
    }
    details->SetInfo(Transfer::akMessage, message.c_str());
    throw code;
}

template <class Work>
void Translated(const CBasePtr<Transfer::ITransferDetails>& details, Work work)
{
    try {
        work();
    } catch (const CSoapException& failure) {
        TranslateSoapException(failure, details);
    }
}

std::string ApplicationArguments()
{
    std::string id;
    QMWebSync::_get_appID(id);
    return Member("app.id", Quoted(id.substr(id.find('=') + 1)));
}

void StoreToken(const CBasePtr<Transfer::ITransferDetails>& details, const QJsonValue& result)
{
    const QString token = TextOf(result.toObject()["authenticationToken"]);
    if (token.isEmpty())
        throw CSoapException(kNoResult);
    details->SetInfo(Transfer::akAuthToken, token.toUtf8().constData());
}

std::string ServiceAddress(const CBasePtr<Transfer::ITransferDetails>& details)
{
    return Text(details, Transfer::akJSONServer) + "&authToken=" + Text(details, Transfer::akAuthToken);
}

} // namespace

std::string RequestText(const std::string& method, const std::string& arguments)
{
    std::string call = "{" + Member("name", Quoted(method));
    if (!arguments.empty())
        call += "," + Member("args", "{" + arguments + "}");
    call += "}";
    return "{" + Member("ver", Quoted("1.0")) + "," + Member("src", "{" + ApplicationArguments() + "}") +
           "," + Member("api", "[" + call + "]") + "}";
}

std::string CitationText(const std::wstring& recordXml)
{
    CXMLTree tree(ToUTF8(recordXml));
    std::vector<std::string> members;
    for (const auto& [name, path] :
         {std::pair{"accession", L"record.accession-num"},
          std::pair{"journal", L"record.titles.secondary-title"}, std::pair{"title", L"record.titles.title"},
          std::pair{"year", L"record.dates.year"}}) {
        std::wstring text;
        if (tree.set_query(path) && tree.get_data(text))
            members.push_back(Member(name, Quoted(ToUTF8(text))));
    }
    std::string authors;
    for (const CElement& author : tree.select(L"record.contributors.authors.author"))
        authors += (authors.empty() ? "" : ",") + Quoted(ToUTF8(author.content()));
    if (!authors.empty())
        members.push_back(Member("authors", "[" + authors + "]"));
    std::string text = "{";
    for (const std::string& member : members)
        text += (text.size() > 1 ? "," : "") + member;
    return text + "}";
}

void Authenticate(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    std::wstring key, secret;
    CSitePrefs::GetSetting(CSitePrefs::kDevKey, key);
    CSitePrefs::GetSetting(CSitePrefs::kSecret, secret);
    const std::string arguments = Member("p1", Quoted(Text(details, Transfer::akUser))) + "," +
                                  Member("p2", Quoted(Text(details, Transfer::akPassword))) + "," +
                                  Member("p3", Quoted(ToUTF8(key))) + "," +
                                  Member("p4", Quoted(ToUTF8(secret)));
    const std::string url = Text(details, Transfer::akJSONServer);
    Translated(details, [&] {
        StoreToken(details,
                   Exchange(kAuthenticate, url, RequestText("UserStore.authenticate", arguments), progress));
    });
}

void RefreshAuthentication(const CBasePtr<Transfer::ITransferDetails>& details,
                           OVServices::IProgress* progress)
{
    const std::string url = ServiceAddress(details);
    Translated(details, [&] {
        StoreToken(details, Exchange(kRefreshAuthentication, url,
                                     RequestText("UserStore.refreshAuthentication", {}), progress));
    });
}

void AddCitations(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    const auto* citations = details->Address<std::vector<Citation>>(Transfer::kCitations);
    if (!citations || citations->empty())
        return;
    std::string list;
    for (const Citation& citation : *citations)
        list += (list.empty() ? "" : ",") + CitationText(citation.xml);
    const std::string arguments =
        Member("p1", Quoted(Text(details, Transfer::akRequestID))) + "," + Member("p2", "[" + list + "]");
    const std::string url = Text(details, Transfer::akServiceURL);
    Translated(details, [&] {
        Exchange(kAddCitations, url, RequestText("Venuefit.addCitations", arguments), progress);
    });
}

void GetRequestID(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    const std::string url = Text(details, Transfer::akServiceURL);
    Translated(details, [&] {
        const QJsonValue result =
            Exchange(kGetRequestID, url, RequestText("Venuefit.getRequestID", {}), progress);
        // A number is an id only when it is a whole one; JSON's 1.5 or 1e300 would have read as 0.
        const double number = result.toDouble();
        const bool whole = result.isDouble() && std::trunc(number) == number && std::abs(number) < 0x1p63;
        const QString id = whole ? QString::number(static_cast<qint64>(number)) : TextOf(result);
        if (id.isEmpty())
            throw CSoapException(kNoResult);
        details->SetInfo(Transfer::akRequestID, id.toUtf8().constData());
    });
}

namespace VFHelper {

bool init_settings(CBasePtr<Transfer::ITransferDetails>& details)
{
    details = Transfer::ITransferDetailsImp::CreateInstance();
    return static_cast<bool>(details);
}

void authenticate(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    const std::string address = CSitePrefs::Utf8Setting(CSitePrefs::kJSONServer) +
                                "?clientid=" + CSitePrefs::Utf8Setting(CSitePrefs::kClientId);
    if (const int status = details->SetInfo(Transfer::akJSONServer, address.c_str()))
        throw status;
    Authenticate(details, progress);
    if (const int status = details->SetInfo(Transfer::akServiceURL, ServiceAddress(details).c_str()))
        throw status;
}

bool refresh_authentication(const CBasePtr<Transfer::ITransferDetails>& details,
                            OVServices::IProgress* progress)
{
    try {
        RefreshAuthentication(details, progress);
        return true;
    } catch (...) {
        return false;
    }
}

void do_authorize(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    std::string token;
    if (details->GetInfo(Transfer::akAuthToken, token) || token.empty() ||
        !details->Has(Transfer::kServiceURL) || !refresh_authentication(details, progress)) {
        // A user name without a password is no account: the service would only refuse it.
        std::string password;
        if (details->GetInfo(Transfer::akPassword, password) || password.empty())
            throw int(kInvalidCredentials);
        authenticate(details, progress);
        return;
    }
    // The renewed token is the one that the calls carry from now on.
    if (const int status = details->SetInfo(Transfer::akServiceURL, ServiceAddress(details).c_str()))
        throw status;
}

void add_citations(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    AddCitations(details, progress);
}

void get_request_id(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress)
{
    GetRequestID(details, progress);
}

std::wstring recommendations_address(const CBasePtr<Transfer::ITransferDetails>& details,
                                     const std::wstring& partner, const std::wstring& title)
{
    const auto encoded = [](const std::wstring& text) {
        return QString(QUrl::toPercentEncoding(QString::fromStdWString(text))).toStdWString();
    };
    std::wstring token, request, site, client;
    details->GetInfo(Transfer::kAuthToken, token);
    details->GetInfo(Transfer::kRequestID, request);
    CSitePrefs::GetSetting(CSitePrefs::kWebSSLServer, site);
    CSitePrefs::GetSetting(CSitePrefs::kClientId, client);
    std::wstring address = site + L"/recommendjournal?token=" + encoded(token) + L"&req=" + encoded(request) +
                           L"&partnerApp=" + encoded(partner) + L"&client_id=" + encoded(client);
    if (!title.empty())
        address += L"&DTitle=" + encoded(title);
    return address;
}

} // namespace VFHelper

} // namespace Venuefit
