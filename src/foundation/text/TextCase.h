#pragma once

#include "foundation/text/Words.h"

class CStyledString;

// Letter case, without regard to a locale. Every mapping here but FoldText keeps each character in its
// place, so offsets and style runs stay true: "ß" has no capital of one letter and stays as it is.
namespace Orvane {

bool IsUpper(wchar_t c);
bool IsLower(wchar_t c);
wchar_t ToUpper(wchar_t c);
wchar_t ToLower(wchar_t c);
void MakeUpper(std::span<wchar_t> text);
void MakeLower(std::span<wchar_t> text);
std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);

// Texts that differ only in case fold alike.
std::wstring FoldCase(std::wstring_view text);
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
// For matching: without case, accents or ligatures, so "Müller" is "muller" and "Straße" "strasse".
std::wstring FoldText(std::wstring_view text);

enum class TextCases {
    None = 0,
    Headline = 1,
    Sentence = 2,
    Upper = 3,
    Lower = 4,
    AlsoUpper = 5,
    Capitalized = 6,
    Toggled = 7,
};

// The English articles, conjunctions and prepositions that stay small inside a headline.
WordList DefaultHeadlineStopWords();
// The Chicago Manual's: the articles, "and", "but", "for", "or", "nor", "as", "to", and the prepositions,
// whatever their length. Those that are mostly adverbs or particles in titles ("up", "down", "out", "off",
// "like", "past") take a capital, as they do where they are.
WordList ChicagoHeadlineStopWords();

// Changes the case word by word. Phrases that stand in the text exactly as in `keptPhrases` (the user's
// change-case list) are left alone.
void SetCase(CStyledString& text, TextCases mode, WordList keptPhrases = {},
             WordList headlineStopWords = DefaultHeadlineStopWords());

} // namespace Orvane
