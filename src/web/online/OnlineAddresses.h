#pragma once

#include <string>
#include <string_view>

struct soap;

// The addresses of the online library, and pages fetched from it.
namespace QMWebAddresses {

// A server address without a scheme is reached by HTTPS.
std::string EnsureServerScheme(std::string_view server);
// Empty when the address has no host. Without the port.
std::string GetHostName(std::string_view server);
// The path resolved against the server address; false when no address can be made.
bool GetWSDLAddress(std::string_view server, std::string& url, std::string_view path);
// Letters and digits stay; every other byte becomes %XX.
std::string EncodeURLSegment(std::string_view text);
// What may carry a password or a session: HTTPS, or HTTP to this machine.
bool IsPermittedAddress(std::string_view url);
// The endpoint that a service description names; several are joined by a newline. Empty for none.
std::string ParseEndPoint(std::string_view description);

// The body of a page, following up to ten redirects, each to a permitted address. Throws CSoapException:
// the runtime's status, the HTTP status, or kRefusedAddress for an address that isn't permitted.
std::string HttpGet(soap* context, std::string url);

inline constexpr int kRefusedAddress = 10004;

} // namespace QMWebAddresses
