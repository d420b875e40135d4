#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Character classes, word breaking and stop lists, for any language.
namespace Orvane {

using WordList = std::span<const std::wstring>;

bool IsOpenQuote(wchar_t c);
bool IsCloseQuote(wchar_t c);
// An apostrophe.
bool IsContractor(wchar_t c);
// What words are made of: letters, numbers, combining marks and the no-break space.
bool IsLetter(wchar_t c);
// A combining mark, as an accent that follows its letter.
bool IsMark(wchar_t c);
// A space of any width; tabs and line breaks are not.
bool IsWhite(wchar_t c);
// With contractions, an apostrophe between two letters belongs to the word.
bool IsLetterOrContractor(std::wstring_view text, std::size_t index, bool allowContractions);

struct TextOffsets {
    std::size_t start = 0;
    std::size_t end = 0; // Exclusive.
};

// The word that `position` is in, or else the next one.
std::optional<TextOffsets> NextWordOffset(std::wstring_view text, std::size_t position,
                                          bool allowContractions);

bool IsStopWord(std::wstring_view word, WordList list, bool caseSensitive);
// Whether an entry of the list stands at `position` and ends where a word does; if so, moves past it.
bool IsStopPhrase(std::wstring_view text, std::size_t& position, WordList list, bool caseSensitive,
                  bool allowContractions);

// The text as it sorts: less the opening punctuation and the words of the list that it begins with, so
// "The Cell" is "Cell". A text of nothing but such words keeps the last.
std::wstring_view WithoutLeadingStopWords(std::wstring_view text, WordList list);

} // namespace Orvane
