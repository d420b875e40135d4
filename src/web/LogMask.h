#pragma once

#include <string>
#include <string_view>

namespace Web {

// The traffic as a log may show it: passwords, keys, secrets, tokens and the client identifier are masked,
// in the XML values, the members of JSON, the query of the address and the authorization headers alike.
std::string MaskSecrets(std::string_view traffic);

} // namespace Web
