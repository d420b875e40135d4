#pragma once

#include "web/SoapCall.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// The links service of finding full text, as its callers see it: make one for a call, on any thread but the
// window's, call, destroy it. Each call throws CSoapException when it fails; a fault whose code names
// Server.Authorization is an authorization failure.
class CLinksSoapServer {
public:
    using Cookie = std::pair<std::string, std::string>;

    // `cookies` are those that the process holds for the endpoint's host.
    CLinksSoapServer(const std::string& endpoint, std::vector<Cookie> cookies);

    // The full-text links that the service knows for the records, as a "links" document.
    std::string GetFullText(const std::string& recordsXml);
    // The same, as links to the resolver's answer.
    std::string GetOpenURL(const std::string& recordsXml, const std::string& resolver);
    // The current rules, as the service wraps their Base64 text.
    std::string GetFullTextSignature();
    // Where an authorized session is begun.
    std::string AuthenticationUrl();
    // Asks for the page of AuthenticationUrl, which sets the session's cookies for the calls that follow.
    void Authenticate();
    // Those it was given, with what the service and the session's page set, as they were after the last call.
    const std::vector<Cookie>& Cookies() const { return m_cookies; }
    // From any thread: the call under way, and any after it, fail as cancelled.
    void Cancel();

    // The service wants an authorized session.
    static bool IsAuthorizationFault(const CSoapException& failure);
    // "<xml>" in front of the records and "</xml>" after them; false when the text has no "<records>".
    static bool AddOvxmlRoot(std::string& xml);

private:
    template <class Work>
    void call(int id, const Work& work);

    std::string m_endpoint;
    std::vector<Cookie> m_cookies;
    Web::SoapCall m_call;
    std::atomic<bool> m_cancelled = false;
};
