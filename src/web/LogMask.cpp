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
// Members of JSON whose value is a secret: those named so, the client identifier that names the application,
// and those that the arguments of a call name only by their place.
constexpr std::array kSecretMembers{"password",  "devKey", "secret", "authenticationToken",
                                    "authToken", "token",  "app.id"};
struct PlacedSecrets {
    std::string_view call;
    std::array<const char*, 3> members;
};
constexpr std::array kPlacedSecrets{PlacedSecrets{"\"UserStore.authenticate\"", {"p2", "p3", "p4"}}};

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

// The end of the JSON value that begins at `at`: past its closing quote for a string, else where the next
// member or the end of its object begins.
size_t EndOfValue(const std::string& text, size_t at)
{
    if (at < text.size() && text[at] == '"') {
        for (size_t end = at + 1; end < text.size(); ++end) {
            if (text[end] == '\\')
                ++end;
            else if (text[end] == '"')
                return end + 1;
        }
        return text.size();
    }
    return std::min(text.find_first_of(",}]\r\n", at), text.size());
}

// The value of each "name": value is replaced, as a string.
void MaskMember(std::string& text, std::string_view name)
{
    const std::string quoted = "\"" + std::string(name) + "\"";
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t value = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (value == std::string::npos || text[value] != ':')
            continue;
        value = text.find_first_not_of(" \t\r\n", value + 1);
        if (value == std::string::npos)
            return;
        text.replace(value, EndOfValue(text, value) - value, "\"" + std::string(kMask) + "\"");
    }
}

void MaskMembers(std::string& text)
{
    for (const char* name : kSecretMembers)
        MaskMember(text, name);
    for (const PlacedSecrets& placed : kPlacedSecrets)
        if (text.find(placed.call) != std::string::npos)
            for (const char* name : placed.members)
                MaskMember(text, name);
}

} // namespace

std::string MaskSecrets(std::string_view traffic)
{
    std::string text(traffic);
    MaskValues(text);
    MaskMembers(text);
    MaskArguments(text);
    MaskHeaders(text);
    return text;
}

} // namespace Web
