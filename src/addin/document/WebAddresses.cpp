#include "addin/document/WebAddresses.h"

#include <algorithm>

namespace {

constexpr std::wstring_view kPrefixes[] = {L"http://", L"https://", L"www.", L"ftp://", L"mailto:"};
// Those that the prefixes begin with, which rule out nearly every character at once.
constexpr std::wstring_view kFirstLetters = L"hwfm";
static_assert(std::ranges::all_of(kPrefixes, [](std::wstring_view prefix) {
    return kFirstLetters.find(prefix.front()) != kFirstLetters.npos;
}));
constexpr std::wstring_view kInAddress = L"abcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
constexpr std::wstring_view kAtEndOfAddress = L"abcdefghijklmnopqrstuvwxyz0123456789-_~/#@$&'(*%";

} // namespace

std::vector<std::wstring_view> FindWebAddresses(std::wstring_view text)
{
    std::wstring lowered(text);
    for (wchar_t& character : lowered)
        character += character >= L'A' && character <= L'Z' ? L'a' - L'A' : 0;

    std::vector<std::wstring_view> addresses;
    for (std::size_t start = 0; start < lowered.size(); ++start) {
        if (kFirstLetters.find(lowered[start]) == kFirstLetters.npos)
            continue;
        const std::wstring_view rest = std::wstring_view(lowered).substr(start);
        const auto prefix =
            std::ranges::find_if(kPrefixes, [&](auto known) { return rest.starts_with(known); });
        if (prefix == std::end(kPrefixes))
            continue;
        const std::wstring_view candidate = rest.substr(0, rest.find_first_not_of(kInAddress));
        if (const std::size_t length = candidate.find_last_of(kAtEndOfAddress) + 1; length > prefix->size())
            addresses.push_back(text.substr(start, length));
        start += candidate.size();
    }
    return addresses;
}
