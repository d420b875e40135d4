/*
 * Scans the text once for known prefixes, whatever the case of their letters, and takes the run of
 * address characters from there. The run is then cut back to a character that may end an address.
 * A table of role bits, built at compile time, answers each question about a character with one
 * lookup. The results are views into the caller's text and last only as long as it does.
 */
#include "addin/document/WebAddresses.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::wstring_view kPrefixes[] = {L"http://", L"https://", L"www.", L"ftp://", L"mailto:"};
// Those that the prefixes begin with, which rule out nearly every character at once.
constexpr std::wstring_view kFirstLetters = L"hwfm";
static_assert(std::ranges::all_of(kPrefixes, [](std::wstring_view prefix) {
    return kFirstLetters.find(prefix.front()) != kFirstLetters.npos;
}));
constexpr std::wstring_view kInAddress = L"abcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
constexpr std::wstring_view kAtEndOfAddress = L"abcdefghijklmnopqrstuvwxyz0123456789-_~/#@$&'(*%";

enum Role : std::uint8_t { BeginsPrefix = 1, InAddress = 2, AtEndOfAddress = 4 };

// What each ASCII character may be, as a table, since the text is read a character at a time.
constexpr std::array<std::uint8_t, 128> kRoles = [] {
    std::array<std::uint8_t, 128> roles{};
    for (const auto& [characters, role] :
         {std::pair{kFirstLetters, BeginsPrefix}, std::pair{kInAddress, InAddress},
          std::pair{kAtEndOfAddress, AtEndOfAddress}}) {
        // Roles add up: "h" gets all three bits, 7, and "." only InAddress, 2.
        for (const wchar_t character : characters)
            roles[character] |= role;
    }
    return roles;
}();

wchar_t lowered(wchar_t character)
{
    return character >= L'A' && character <= L'Z' ? character + (L'a' - L'A') : character;
}

bool plays(wchar_t character, Role role)
{
    const wchar_t lower = lowered(character);
    // wchar_t is signed on some platforms, so both bounds are checked before it serves as an
    // index.
    return lower >= 0 && lower < 128 && (kRoles[lower] & role) != 0;
}

bool beginsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix, {}, lowered);
}

} // namespace

std::vector<std::wstring_view> FindWebAddresses(std::wstring_view text)
{
    std::vector<std::wstring_view> addresses;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!plays(text[start], BeginsPrefix))
            continue;
        const std::wstring_view rest = text.substr(start);
        const auto prefix =
            std::ranges::find_if(kPrefixes, [&](auto known) { return beginsWith(rest, known); });
        if (prefix == std::end(kPrefixes))
            continue;
        std::size_t candidate = 0;
        while (candidate < rest.size() && plays(rest[candidate], InAddress))
            ++candidate;
        std::size_t length = candidate;
        while (length > 0 && !plays(rest[length - 1], AtEndOfAddress))
            --length;
        if (length > prefix->size())
            addresses.push_back(rest.substr(0, length));
        start += candidate;
    }
    return addresses;
}
