/*
 * Calls the links service over SOAP. An operation that asks the service builds the credentials,
 * runs one generated call inside a shared wrapper and copies the answer out as a string. The
 * wrapper sets up the context's namespaces, text mode and cookies before the work and gathers the
 * cookies after it, so a session begun by Authenticate carries into later calls on the same
 * object. A failed status becomes a CSoapException.
 */
#include "web/links/LinksSoapServer.h"

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/online/OnlineAddresses.h"

#include <QMWebLinksServicesH.h>
#include <QUrl>

namespace QMWebLinksServices {
namespace {

// The runtime expects the envelope and encoding rows first, and the row of nulls ends the table.
// The third column is a pattern for other namespace versions accepted in replies. The prefix ns1
// must match the one in the generated names.
const Namespace kNamespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", "urn:quillmarkweb/soapservices/linksservices1_0/service", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace
} // namespace QMWebLinksServices

namespace {

// These run from 1 to 5, below the 12 at which the progress status table starts, so none has a
// status text there.
enum CallId { kGetFullText = 1, kGetOpenURL, kGetSignature, kAuthenticationUrl, kAuthenticate };

// What every call carries: the program's client identifier.
std::string Credentials()
{
    return "<credentials><credential type=\"ClientID\">" + CSitePrefs::Utf8Setting(CSitePrefs::kClientId) +
           "</credential></credentials>";
}

void Fail(soap* context, int status)
{
    if (status == SOAP_OK)
        return;
    // The runtime hands back the address of each string field, so both the address and the string
    // are checked for null. The exception keeps copies, which outlast the context.
    const char** code = soap_faultcode(context);
    const char** text = soap_faultstring(context);
    FailSoapError(status, code && *code ? *code : "", text && *text ? *text : "");
}

std::string Text(const char* text)
{
    return text ? text : "";
}

} // namespace

CLinksSoapServer::CLinksSoapServer(const std::string& endpoint, std::vector<Cookie> cookies)
    : m_endpoint(endpoint), m_cookies(std::move(cookies)), m_call(endpoint, nullptr)
{
}

template <class Work>
void CLinksSoapServer::call(int id, const Work& work)
{
    // If the work throws, the lines after it don't run, and m_cookies keeps what it held before
    // the call.
    m_call.Invoke(id, [&](soap* context) {
        // A cancel before the call began, which the call's own start forgets.
        if (m_cancelled)
            throw CSoapException(CSoapException::kCancelled);
        soap_set_namespaces(context, QMWebLinksServices::kNamespaces);
        // Both modes make the runtime treat char strings as UTF-8, one for replies and the other
        // for requests.
        soap_set_imode(context, SOAP_C_UTFSTRING);
        soap_set_omode(context, SOAP_C_UTFSTRING);
        // Only the host name goes with the cookies; a port in the endpoint is left out.
        const QUrl endpoint(QString::fromStdString(m_endpoint));
        const std::string host = endpoint.host().toStdString();
        for (const auto& [name, value] : m_cookies)
            soap_set_cookie(context, name.c_str(), value.c_str(), host.c_str(), "/");
        work(context);
        // The context now holds the given cookies together with those the reply set, so the list
        // is rebuilt from it, not added to, which would double the entries.
        m_cookies.clear();
        for (const struct soap_cookie* cookie = context->cookies; cookie; cookie = cookie->next) {
            if (cookie->name && cookie->value)
                m_cookies.emplace_back(cookie->name, cookie->value);
        }
    });
}

void CLinksSoapServer::Cancel()
{
    // The flag comes first, so that a call which has not yet reached its check sees it. Nothing
    // resets it: a cancelled object stays cancelled.
    m_cancelled = true;
    m_call.Cancel();
}

bool CLinksSoapServer::IsAuthorizationFault(const CSoapException& failure)
{
    // Wider than CSoapException::IsAuthorizationFailure, which takes only an invalid session or
    // login: here any fault code under Server.Authorization counts.
    return failure.GetErrorCode() == CSoapException::kFault &&
           failure.GetFaultCode().find("Server.Authorization") != std::string::npos;
}

bool CLinksSoapServer::AddOvxmlRoot(std::string& xml)
{
    // Only the bare tag matches, and the text is unchanged when it is absent. With a declaration
    // of 38 characters in front, the new root opens at offset 38, so the declaration stays first.
    const size_t at = xml.find("<records>");
    if (at == std::string::npos)
        return false;
    xml.insert(at, "<xml>");
    xml += "</xml>";
    return true;
}

std::string CLinksSoapServer::GetFullText(const std::string& recordsXml)
{
    // A copy, because the root is added in place and the generated call takes a writable pointer.
    // Text without records gives an empty answer, and the service isn't asked.
    std::string records = recordsXml, links;
    if (!AddOvxmlRoot(records))
        return {};
    call(kGetFullText, [&](soap* context) {
        std::string credentials = Credentials();
        QMWebLinksServices::ns1__GetFullTextResponse response{};
        Fail(context,
             QMWebLinksServices::soap_call_ns1__GetFullText(context, m_endpoint.c_str(), nullptr,
                                                            credentials.data(), records.data(), response));
        // Copied inside the work, since the reply's strings belong to the context.
        links = Text(response.FullTextLinks);
    });
    return links;
}

std::string CLinksSoapServer::GetOpenURL(const std::string& recordsXml, const std::string& resolver)
{
    // The resolver is copied too, only to give the generated call a writable pointer.
    std::string records = recordsXml, base = resolver, links;
    if (!AddOvxmlRoot(records))
        return {};
    call(kGetOpenURL, [&](soap* context) {
        std::string credentials = Credentials();
        QMWebLinksServices::ns1__GetOpenURLResponse response{};
        Fail(context, QMWebLinksServices::soap_call_ns1__GetOpenURL(context, m_endpoint.c_str(), nullptr,
                                                                    credentials.data(), records.data(),
                                                                    base.data(), response));
        links = Text(response.OpenURLLinks);
    });
    return links;
}

std::string CLinksSoapServer::GetFullTextSignature()
{
    std::string signature;
    call(kGetSignature, [&](soap* context) {
        std::string credentials = Credentials();
        QMWebLinksServices::ns1__GetFullTextSignatureResponse response{};
        Fail(context, QMWebLinksServices::soap_call_ns1__GetFullTextSignature(
                          context, m_endpoint.c_str(), nullptr, credentials.data(), response));
        signature = Text(response.FullTextSignature);
    });
    return signature;
}

std::string CLinksSoapServer::AuthenticationUrl()
{
    std::string address;
    call(kAuthenticationUrl, [&](soap* context) {
        std::string credentials = Credentials();
        char* url = nullptr;
        Fail(context, QMWebLinksServices::soap_call_ns1__AuthenticationUrl(context, m_endpoint.c_str(),
                                                                           nullptr, credentials.data(), url));
        // An answer without an address comes back as an empty string, not as a failure.
        address = Text(url);
    });
    return address;
}

void CLinksSoapServer::Authenticate()
{
    // A call of its own, finished before the next begins; if it throws, the page is not asked for.
    const std::string address = AuthenticationUrl();
    // The page is only asked for: its cookies stay in the context for the calls that follow.
    call(kAuthenticate, [&](soap* context) { QMWebAddresses::HttpGet(context, address); });
}
