#pragma once

#include "web/SoapCall.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSharedCookies;

// Asks for the online account's e-mail address and password, with whether to remember them; false when the
// user cancelled. `refused` tells that the service has just refused the ones given. Whoever has windows
// installs it; without one, nobody is asked. On the main thread.
using SignInPrompt =
    std::function<bool(std::string& user, std::string& password, bool& remember, bool refused)>;
void SetSignInPrompt(SignInPrompt prompt);
bool AskForSignIn(std::string& user, std::string& password, bool& remember, bool refused = false);

// While one lives nobody is asked: a sign-in that would ask is as if the user had cancelled it.
class SignInUnasked {
public:
    SignInUnasked();
    ~SignInUnasked();
    SignInUnasked(const SignInUnasked&) = delete;
    SignInUnasked& operator=(const SignInUnasked&) = delete;
};

// The performing side of the online library's calls: its SOAP context, the endpoint found from the service
// description, and the session cookies. Used only by the thread that runs a call, one call at a time.
class CInkwSoapWorker {
public:
    static constexpr const char* szVersion = "1.00";
    static constexpr const char* szWsdlPath = "/wsdl?service=qwserver";

    explicit CInkwSoapWorker(soap* context);
    ~CInkwSoapWorker();

    // Each runs one message: the shared cookies are taken before it and published after it.
    void OnSoapMessage(const std::function<void()>& message);

    // Non-zero when the service calls the user's session active.
    int DoIsSessionUserActive(const std::string& user);
    std::string DoHelpUrl();
    std::vector<std::string> DoGetOutputStyles();
    std::string DoFormatBibliography(const std::string& request);
    std::string DoSearchLibrary(const std::string& query, bool sharedGroupsOnly);
    // How many records the library took.
    int DoImportEmbeddedLibrary(const std::string& records);
    std::string DoGetSessionID();
    std::string DoApplicationUrl();
    void DoAuthorize(const std::string& user, const std::string& password);

private:
    void DoInitEndPoint();
    void FailSoapError(int status);
    void begin();

    soap* m_soap;
    std::string m_serverAddress; // Of the last discovery.
    std::string m_endpoint;
    std::unique_ptr<CSharedCookies> m_cookies;
};

// The calling side: each operation runs on another thread while the caller waits (Web::SoapCall). A call
// that the service refuses for want of a session signs in and is made again: first silently with what this
// holds, then with what the user enters. Failures throw CSoapException; 10001 when the user cancelled the
// sign-in.
class CInkwSoapProxy {
public:
    static constexpr int kSignInCancelled = 10001;

    CInkwSoapProxy();
    ~CInkwSoapProxy();

    // Whether the service calls the user's session active; signing in first when it refuses the session.
    bool IsSessionUserActive();
    std::string HelpUrl(const std::string& topic);
    std::vector<std::string> GetOutputStyles();
    std::string FormatBibliography(const std::string& request);
    std::string SearchLibrary(const std::string& query);
    std::string SearchSharedGroups(const std::string& query);
    // How many records the library took.
    int ImportEmbeddedLibrary(const std::string& records);
    std::string GetSessionID();
    std::string ApplicationUrl();

    // The e-mail address of the last session check or sign-in.
    const std::string& user() const { return m_user; }
    void Cancel() { m_call.Cancel(); }

private:
    void Invoke(int code, const std::function<void(CInkwSoapWorker&)>& message);
    // False when the user cancelled.
    bool askForSignIn(bool refused);
    void dataCall(int code, const std::function<void(CInkwSoapWorker&)>& message);

    Web::SoapCall m_call;
    std::shared_ptr<CInkwSoapWorker> m_worker;
    std::string m_user, m_password;
};
