#pragma once

#include <string>

// The one failure of a web-service call: a status of the SOAP runtime, an HTTP status, or one of ours.
class CSoapException {
public:
    enum Code {
        kNoDetails = 0,
        kEndOfInput = -1,
        kFault = 12,
        kNoContext = 20,
        kTcpError = 28,
        kHttpError = 29,
        kSslError = 30,
        kProxyAuthentication = 407,
        kCancelled = 10000,
        // The reply went past what a reply may hold (SoapConnection::kLongestReply).
        kReplyTooLong = 10005,
    };

    CSoapException(int code, std::string faultCode = {}, std::string description = {})
        : m_code(code), m_faultCode(std::move(faultCode)), m_description(std::move(description))
    {
    }

    int GetErrorCode() const { return m_code; }
    const std::string& GetFaultCode() const { return m_faultCode; }
    const std::string& GetDescription() const { return m_description; }
    // For the user: a fault's own text, or the code and the description.
    std::wstring GetErrorMessage() const;
    bool IsAuthorizationFailure() const;

private:
    int m_code;
    std::string m_faultCode;
    std::string m_description;
};

// What a status of the SOAP runtime tells of the failure, in words for the user, as "The server's certificate
// is not trusted."; empty for one that says nothing more than its number. The runtime's own reason, as the
// secure connection's, follows where it is given.
std::string SoapStatusText(int code, std::string_view reason = {});
// A fault's text as the user is shown it: without the characters that say nothing and steer a terminal, and
// no longer than an alert can show. Empty where the fault says nothing.
std::string ShownFaultText(std::string_view description);

// Nothing for 0.
void FailSoapError(int code, const char* faultCode = "", const char* description = "");
