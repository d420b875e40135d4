#include "web/SoapException.h"

#include "web/online/OnlineAddresses.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

std::wstring CSoapException::GetErrorMessage() const
{
    if (m_code == kFault)
        return UTF8ToWide(m_description);
    if (m_code == kReplyTooLong)
        return UTF8ToWide(SoapStatusText(m_code));
    return L"Soap error: " + std::to_wstring(m_code) + L"\r" + UTF8ToWide(m_description);
}

std::string SoapStatusText(int code, std::string_view reason)
{
    // The runtime's own numbers, as its header gives them.
    constexpr int kNoTag = 6, kSyntax = 5, kType = 4, kNamespace = 9, kEndOfMessage = 20, kZlib = 31,
                  kMime = 36, kMimeEnd = 38, kOccurs = 44, kLength = 45, kUtf = 48, kLevel = 50;
    const char* text = nullptr;
    switch (code) {
    case CSoapException::kSslError:
        text = "The server's certificate is not trusted, or no secure connection could be made with it.";
        break;
    case kLength: text = "The server's reply holds a value longer than Quillmark accepts."; break;
    case kOccurs: text = "The server's reply holds more values than Quillmark accepts."; break;
    case kLevel: text = "The server's reply nests its parts deeper than Quillmark accepts."; break;
    case kNoTag:
    case kSyntax:
    case kType:
    case kNamespace:
    case kUtf: text = "The server's reply is not the XML that Quillmark expects."; break;
    case kEndOfMessage: text = "There was not memory enough to read the server's reply."; break;
    case CSoapException::kReplyTooLong:
        text = "The server sent a reply larger than Quillmark accepts.";
        break;
    case kZlib: text = "The server's compressed reply could not be expanded."; break;
    case kMime:
    case kMime + 1:
    case kMimeEnd: text = "The attachment of the server's reply is broken."; break;
    // A call carries the user's password or token, which goes to no address but the one the user set.
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        text = "The server sent the request on to another address, which Quillmark does not follow: the "
               "server's address may have changed.";
        break;
    case QMWebAddresses::kRefusedAddress:
        text = "Quillmark sends nothing to another computer over a connection that others could read: the "
               "server's address must begin with \u201chttps://\u201d.";
        break;
    default:
        // A reply of success that holds no answer, as a page or a file, fails as its HTTP status.
        if (code >= 200 && code < 300)
            text = "The server's reply is not the XML that Quillmark expects.";
        else
            return {};
    }
    std::string words = Common::LocalString(text);
    // The last line of the reason, without the library's code before it: "certificate verify failed".
    reason = reason.substr(
        reason.find_last_of('\n') == std::string_view::npos ? 0 : reason.find_last_of('\n') + 1);
    if (const size_t code = reason.rfind("::"); code != std::string_view::npos)
        reason.remove_prefix(code + 2);
    if (!reason.empty() && words.ends_with('.'))
        words.insert(words.size() - 1, ": " + std::string(reason));
    return words;
}

// A fault's text is the server's own, shown as it stands but for the characters that say nothing and steer
// a terminal, and cut to what an alert can show, at a character's edge.
std::string ShownFaultText(std::string_view description)
{
    constexpr size_t kLongest = 2000;
    std::string text;
    for (const char each : description)
        if ((static_cast<unsigned char>(each) >= 0x20 && each != 0x7f) || each == '\n' || each == '\r' ||
            each == '\t')
            text += each;
    const auto blank = [](char each) { return each == ' ' || each == '\n' || each == '\r' || each == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    text.erase(0, start);
    if (text.size() > kLongest) {
        size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
        text += "\u2026";
    }
    return text;
}

bool CSoapException::IsAuthorizationFailure() const
{
    return m_code == kFault &&
           (m_faultCode.find("Server.Authorization.InvalidSession") != std::string::npos ||
            m_faultCode.find("Server.Authorization.InvalidLogin") != std::string::npos);
}

void FailSoapError(int code, const char* faultCode, const char* description)
{
    if (code != 0)
        throw CSoapException(code, faultCode ? faultCode : "", description ? description : "");
}
