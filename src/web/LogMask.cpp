#include "web/LogMask.h"

#include <array>

namespace Web {
namespace {

constexpr std::string_view kMask = "********";

// Names of values whose text is a secret, and of query arguments and headers likewise.
constexpr std::array kSecretValues{"password",  "devKey", "secret", "authenticationToken",
                                   "authToken", "token"};
constexpr std::array kSecretArguments{"clientid=", "authToken=", "token=", "password="};
constexpr std::array kSecretHeaders{"Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:"};

bool EndsArgument(char c)
{
    return c == '&' || c == ' ' || c == '\r' || c == '\n' || c == '"' || c == '<';
}

// The text of each <... name="secret" ...>text< is replaced.
void MaskValues(std::string& text)
{
    for (const char* name : kSecretValues) {
        const std::string attribute = std::string("name=\"") + name + "\"";
        for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
            const size_t open = text.find('>', at);
            if (open == std::string::npos || text[open - 1] == '/')
                continue;
            const size_t close = text.find('<', open);
            const size_t end = close == std::string::npos ? text.size() : close;
            text.replace(open + 1, end - open - 1, kMask);
        }
    }
}

void MaskArguments(std::string& text)
{
    for (const char* argument : kSecretArguments) {
        const std::string_view name(argument);
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            size_t end = at + name.size();
            while (end < text.size() && !EndsArgument(text[end]))
                ++end;
            text.replace(at + name.size(), end - at - name.size(), kMask);
        }
    }
}

void MaskHeaders(std::string& text)
{
    for (const char* header : kSecretHeaders) {
        const std::string_view name(header);
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            if (at > 0 && text[at - 1] != '\n')
                continue;
            const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            text.replace(at + name.size(), end - at - name.size(), std::string(" ") + std::string(kMask));
        }
    }
}

} // namespace

std::string MaskSecrets(std::string_view traffic)
{
    std::string text(traffic);
    MaskValues(text);
    MaskArguments(text);
    MaskHeaders(text);
    return text;
}

} // namespace Web
