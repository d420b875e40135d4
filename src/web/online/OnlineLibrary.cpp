#include "web/online/OnlineLibrary.h"

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/online/OnlineAddresses.h"
#include "web/online/SharedCookies.h"

#include "foundation/text/Utf8.h"

#include <QMWebH.h>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace {

enum Message {
    kApplicationUrl = 2,
    kAuthorize = 3,
    kIsSessionUserActive = 4,
    kHelpUrl = 5,
    kGetOutputStyles = 6,
    kFormatBibliography = 7,
    kSearchLibrary = 8,
    kSearchSharedGroups = 9,
    kImportEmbeddedLibrary = 10,
    kGetSessionID = 11,
};

// The namespaces of the service's messages, with the patterns accepted on input.
Namespace kNamespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", "urn:quillmarkweb/soapservices/qwserver", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// A description or endpoint that can't be used.
constexpr int kUnusableDescription = 39;

SignInPrompt& Prompt()
{
    static SignInPrompt prompt;
    return prompt;
}

std::string ServerAddress()
{
    return ToUTF8(CSitePrefs().address());
}

// Turns every "\n" of a fault's text into a paragraph break, and parts the texts by one.
void AppendOptionElement(std::string& text, const char* part)
{
    if (!part || !*part)
        return;
    if (!text.empty())
        text += "\r\r";
    std::string copy = part;
    for (std::size_t at = copy.find("\\n"); at != std::string::npos; at = copy.find("\\n", at + 2))
        copy.replace(at, 2, "\r\r");
    text += copy;
}

} // namespace

void SetSignInPrompt(SignInPrompt prompt)
{
    Prompt() = std::move(prompt);
}

namespace {

int gUnasked = 0;

} // namespace

SignInUnasked::SignInUnasked()
{
    ++gUnasked;
}

SignInUnasked::~SignInUnasked()
{
    --gUnasked;
}

bool AskForSignIn(std::string& user, std::string& password, bool& remember, bool refused)
{
    return gUnasked == 0 && Prompt() && Prompt()(user, password, remember, refused);
}

CInkwSoapWorker::CInkwSoapWorker(soap* context) : m_soap(context)
{
    // Each call is an exchange of its own.
    soap_clr_imode(m_soap, SOAP_IO_KEEPALIVE);
    soap_clr_omode(m_soap, SOAP_IO_KEEPALIVE);
    m_cookies = std::make_unique<CSharedCookies>(std::make_unique<CSharedSoapCookies>(m_soap), ServerAddress);
}

CInkwSoapWorker::~CInkwSoapWorker() = default;

void CInkwSoapWorker::OnSoapMessage(const std::function<void()>& message)
{
    m_cookies->SyncToCache();
    message();
    m_cookies->UpdateCache();
}

// What the last call read is freed; the cookies stay.
void CInkwSoapWorker::begin()
{
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_set_namespaces(m_soap, kNamespaces);
}

void CInkwSoapWorker::FailSoapError(int status)
{
    // The runtime takes a compressed reply for whole where the connection closed before its stream ended, and
    // tells a fault in it by the fault's text: what it read may have been cut anywhere.
    if (Web::SoapConnection::Of(m_soap).compressedReplyUnended())
        status = CSoapException::kEndOfInput;
    if (status == SOAP_OK)
        return;
    std::string faultCode, description;
    // The runtime gives a fault whose code is no more than its side's, as every fault of SOAP 1.2 has, a
    // status of that side: it is the service's fault all the same, which says why in its string or reason.
    const bool isFault =
        status == CSoapException::kFault || status == SOAP_CLI_FAULT || status == SOAP_SVR_FAULT;
    if (isFault && m_soap->fault) {
        AppendOptionElement(faultCode, *::soap_faultcode(m_soap));
        // The runtime reads the string of SOAP 1.1 or the reason of 1.2, by the version that it is set to.
        const short version = m_soap->version;
        m_soap->version = 1;
        const char** string = ::soap_faultstring(m_soap);
        m_soap->version = 2;
        const char** reason = ::soap_faultstring(m_soap);
        m_soap->version = version;
        AppendOptionElement(description, *string);
        if (reason != string)
            AppendOptionElement(description, *reason);
        status = CSoapException::kFault;
    }
    soap_destroy(m_soap);
    soap_end(m_soap);
    throw CSoapException(status, faultCode, description);
}

void CInkwSoapWorker::DoInitEndPoint()
{
    const std::string server = ServerAddress();
    if (server == m_serverAddress && !m_endpoint.empty())
        return;
    m_serverAddress = server;
    m_endpoint.clear();
    std::string description;
    if (!QMWebAddresses::GetWSDLAddress(server, description, szWsdlPath))
        return;
    const std::string text = QMWebAddresses::HttpGet(m_soap, description);
    if (text.empty())
        throw CSoapException(kUnusableDescription);
    std::string endpoint = QMWebAddresses::ParseEndPoint(text);
    // The endpoint receives the session: it is held to what the description may name.
    if (endpoint.empty() || !QMWebAddresses::IsPermittedAddress(endpoint))
        throw CSoapException(kUnusableDescription);
    m_endpoint = std::move(endpoint);
}

int CInkwSoapWorker::DoIsSessionUserActive(const std::string& user)
{
    DoInitEndPoint();
    begin();
    int active = 0;
    FailSoapError(QMWeb::soap_call_ns1__IsSessionUserActive(m_soap, m_endpoint.c_str(), nullptr, szVersion,
                                                            user, active));
    return active;
}

std::string CInkwSoapWorker::DoHelpUrl()
{
    DoInitEndPoint();
    begin();
    QMWeb::ns1__ArrayOfString parameters;
    parameters.string = {szVersion, "1"};
    std::string url;
    FailSoapError(QMWeb::soap_call_ns1__HelpUrl(m_soap, m_endpoint.c_str(), nullptr, &parameters, url));
    return url;
}

std::vector<std::string> CInkwSoapWorker::DoGetOutputStyles()
{
    begin();
    QMWeb::ns1__GetOutputStylesResponse response;
    FailSoapError(
        QMWeb::soap_call_ns1__GetOutputStyles(m_soap, m_endpoint.c_str(), nullptr, szVersion, response));
    return response.GetOutputStylesResult ? response.GetOutputStylesResult->string
                                          : std::vector<std::string>();
}

std::string CInkwSoapWorker::DoFormatBibliography(const std::string& request)
{
    begin();
    std::string result;
    FailSoapError(QMWeb::soap_call_ns1__FormatBibliography(m_soap, m_endpoint.c_str(), nullptr, szVersion,
                                                           request, result));
    return result;
}

std::string CInkwSoapWorker::DoSearchLibrary(const std::string& query, bool sharedGroupsOnly)
{
    begin();
    std::string result;
    FailSoapError(QMWeb::soap_call_ns1__SearchLibrary(m_soap, m_endpoint.c_str(), nullptr, szVersion, query,
                                                      sharedGroupsOnly ? 1 : 0, result));
    return result;
}

int CInkwSoapWorker::DoImportEmbeddedLibrary(const std::string& records)
{
    begin();
    int added = 0;
    FailSoapError(QMWeb::soap_call_ns1__ExportEmbeddedLibrary(m_soap, m_endpoint.c_str(), nullptr, szVersion,
                                                              records, added));
    return added;
}

std::string CInkwSoapWorker::DoGetSessionID()
{
    const char* value = soap_cookie_value(m_soap, "SID", nullptr, nullptr);
    return value ? value : "";
}

std::string CInkwSoapWorker::DoApplicationUrl()
{
    DoInitEndPoint();
    begin();
    std::string url;
    FailSoapError(QMWeb::soap_call_ns1__ApplicationUrl(m_soap, m_endpoint.c_str(), nullptr, url));
    return url;
}

void CInkwSoapWorker::DoAuthorize(const std::string& user, const std::string& password)
{
    const std::string application = DoApplicationUrl();
    // The service takes the password in the address: only over a connection that nobody else can read.
    QMWebAddresses::HttpGet(m_soap, application +
                                        "?func=slogin&username=" + QMWebAddresses::EncodeURLSegment(user) +
                                        "&password=" + QMWebAddresses::EncodeURLSegment(password) + "&");
}

CInkwSoapProxy::CInkwSoapProxy()
    : m_call(ServerAddress(), nullptr),
      m_worker(std::make_shared<CInkwSoapWorker>(m_call.connection().context()))
{
    // The service's calls, a description, a page of the sign-in or a bibliography, are all short: one that
    // trickled held its command for good.
    m_call.connection().boundCallsAsAWhole();
}

CInkwSoapProxy::~CInkwSoapProxy() = default;

void CInkwSoapProxy::Invoke(int code, const std::function<void(CInkwSoapWorker&)>& message)
{
    bool firstAttempt = true;
    bool signedIn = false; // and still without a session: the sign-in was refused
    for (;;) {
        try {
            m_call.Invoke(code, [worker = m_worker, message](soap*) {
                worker->OnSoapMessage([&] { message(*worker); });
            });
            return;
        } catch (const CSoapException& failure) {
            if (!failure.IsAuthorizationFailure())
                throw;
        }
        if (!std::exchange(firstAttempt, false) || m_user.empty() || m_password.empty()) {
            if (!askForSignIn(signedIn))
                throw CSoapException(kSignInCancelled);
        }
        signedIn = true;
        // A refusal of the sign-in itself is not recovered from here; the call that follows tells.
        m_call.Invoke(kAuthorize, [worker = m_worker, user = m_user, password = m_password](soap*) {
            worker->OnSoapMessage([&] { worker->DoAuthorize(user, password); });
        });
    }
}

bool CInkwSoapProxy::askForSignIn(bool refused)
{
    CSitePrefs prefs;
    std::string user = m_user, password = m_password;
    bool remember = prefs.remember();
    if (!AskForSignIn(user, password, remember, refused))
        return false;
    m_user = user;
    m_password = password;
    const bool wasRemembered = prefs.remember();
    if (!remember && !wasRemembered && ToUTF8(CSitePrefs::EmailAddress()) == user) {
        prefs.m_password.clear();
    } else {
        prefs.setUser(remember ? UTF8ToWide(user) : std::wstring());
        prefs.m_password = remember ? UTF8ToWide(password) : std::wstring();
        prefs.setRemember(remember);
    }
    prefs.SavePassword();
    return true;
}

bool CInkwSoapProxy::IsSessionUserActive()
{
    CSitePrefs prefs;
    if (prefs.remember()) {
        m_user = ToUTF8(prefs.user());
        m_password = prefs.LoadPassword() == 0 ? ToUTF8(prefs.m_password) : std::string();
    } else if (const std::string email = ToUTF8(CSitePrefs::EmailAddress());
               !email.empty() && email != m_user) {
        m_user = email;
        m_password.clear();
    }
    const auto active = std::make_shared<int>(0);
    Invoke(kIsSessionUserActive, [user = m_user, active](CInkwSoapWorker& worker) {
        *active = worker.DoIsSessionUserActive(user);
    });
    return *active != 0;
}

void CInkwSoapProxy::dataCall(int code, const std::function<void(CInkwSoapWorker&)>& message)
{
    const Web::SoapCall::Reporting reporting(m_call, code);
    // A session that the service doesn't call active is no failure: the results stay as they were.
    if (IsSessionUserActive())
        Invoke(code, message);
}

// The messages write only into results of their own, which a cancelled caller no longer reads.

std::string CInkwSoapProxy::HelpUrl(const std::string&)
{
    const Web::SoapCall::Reporting reporting(m_call, kHelpUrl);
    const auto url = std::make_shared<std::string>();
    Invoke(kHelpUrl, [url](CInkwSoapWorker& worker) { *url = worker.DoHelpUrl(); });
    return *url;
}

std::vector<std::string> CInkwSoapProxy::GetOutputStyles()
{
    const auto styles = std::make_shared<std::vector<std::string>>();
    dataCall(kGetOutputStyles, [styles](CInkwSoapWorker& worker) { *styles = worker.DoGetOutputStyles(); });
    return *styles;
}

std::string CInkwSoapProxy::FormatBibliography(const std::string& request)
{
    const auto result = std::make_shared<std::string>();
    dataCall(kFormatBibliography,
             [result, request](CInkwSoapWorker& worker) { *result = worker.DoFormatBibliography(request); });
    return *result;
}

std::string CInkwSoapProxy::SearchLibrary(const std::string& query)
{
    const auto result = std::make_shared<std::string>();
    dataCall(kSearchLibrary,
             [result, query](CInkwSoapWorker& worker) { *result = worker.DoSearchLibrary(query, false); });
    return *result;
}

std::string CInkwSoapProxy::SearchSharedGroups(const std::string& query)
{
    const auto result = std::make_shared<std::string>();
    dataCall(kSearchSharedGroups,
             [result, query](CInkwSoapWorker& worker) { *result = worker.DoSearchLibrary(query, true); });
    return *result;
}

int CInkwSoapProxy::ImportEmbeddedLibrary(const std::string& records)
{
    const auto added = std::make_shared<int>(0);
    dataCall(kImportEmbeddedLibrary,
             [added, records](CInkwSoapWorker& worker) { *added = worker.DoImportEmbeddedLibrary(records); });
    return *added;
}

std::string CInkwSoapProxy::GetSessionID()
{
    const auto id = std::make_shared<std::string>();
    dataCall(kGetSessionID, [id](CInkwSoapWorker& worker) { *id = worker.DoGetSessionID(); });
    return *id;
}

std::string CInkwSoapProxy::ApplicationUrl()
{
    const Web::SoapCall::Reporting reporting(m_call, kApplicationUrl);
    const auto url = std::make_shared<std::string>();
    Invoke(kApplicationUrl, [url](CInkwSoapWorker& worker) { *url = worker.DoApplicationUrl(); });
    return *url;
}
