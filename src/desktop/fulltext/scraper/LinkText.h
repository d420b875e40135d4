#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"

#include <string>

// Handling the text of links: hosts, and the percent-encoding that pages and services get wrong.
namespace LinkText {

// Characters that are decoded where a link's reserved characters were escaped, and encoded where they must
// be.
inline constexpr const wchar_t* kDecodedReserved = L"!*'();:@&=+$,/?%#[]";
inline constexpr const wchar_t* kEncodedReserved = L"!*'();:@&=+$,/?#[]";

// Whether the strict parser takes the text as a URL, relative or not.
bool Parses(const std::wstring& text);
// The host of a URL, with "/" after it when asked; false without one.
bool GetHostFromUrl(const std::wstring& url, std::wstring& host, bool appendSlash);
// "%" and two capital hex digits, for 1 to 127; empty otherwise.
std::wstring CharToPercentEncoding(wchar_t ch);
// Escapes of the given characters become the characters, from the last to the first.
void PercentDecodeSpecificChars(std::wstring& text, const wchar_t* chars);
// The given characters from index `first` on are escaped; true when any was.
bool PercentEncodeSpecificChars(std::wstring& text, const wchar_t* chars, size_t first = 0);
// Unescapes the text as UTF-8 and escapes what can't stand in a URL; unchanged when it isn't UTF-8.
void PercentEncode(std::wstring& text);
// A text that the parser refuses is encoded again, and kept only when the parser takes that.
bool AdjustLinkPercentEncoding(std::wstring& text);
bool AdjustLinkPercentEncoding(FullTextUrl& link);
// Every "#" that neither begins the link nor follows "&" becomes "%23".
std::wstring NormalizeFormLink(const std::wstring& link);
// Appends a link reached from `base` unless the list has its address. True when added.
bool AddLinkToList(const std::wstring& link, const FullTextUrl& base, FullTextUrlList& list);

} // namespace LinkText
