#pragma once

#include "engine/query/Query.h"
#include "engine/query/TextFolder.h"

#include <memory>

class Collator;
struct UBreakIterator;

namespace Engine {

// Tests UTF-8 texts against the comparison and value of one search term. For one thread at a time.
class TextMatcher {
public:
    explicit TextMatcher(const QueryTerm& term);

    bool matches(std::string_view text);

private:
    // Whether the value, which is ASCII and begins with a letter or a digit, begins a word of the folded
    // text, as the places where `text` holds it as it stands, from `found` on, tell. Unknown where one of
    // them follows another character than a space, a colon, or a letter or digit of ASCII, or where none
    // begins a word and the text has characters beyond ASCII.
    std::optional<bool> beginsWordInPlace(std::string_view text, std::size_t found);
    bool containsAcrossFolded(std::string_view text, std::size_t firstBeyond);
    // Whether the folded text holds the value across the one character from `at` to `end`, which has only
    // ASCII for as many bytes as the value on either side. Unknown for a character that folds to none or to
    // more than one of ASCII.
    std::optional<bool> holdsAcrossCharacter(std::string_view text, std::size_t at, std::size_t end);
    bool contains(std::string_view text, bool atWordStart, bool atWordEnd);
    bool isWordBreak(std::string_view text, std::size_t position);
    // Negative when the text comes before the value.
    int compare(std::string_view text) const;

    QueryTerm m_term;
    TextFolder m_folder;
    std::string m_composed;
    std::string m_wanted; // The value, folded when case doesn't count, else composed as the texts are.
    bool m_wantedIsAscii = false; // Folded and not empty; then its ASCII is searched in place first.
    std::optional<double> m_wantedNumber;
    std::shared_ptr<Collator> m_collator;
    std::shared_ptr<UBreakIterator> m_words;
};

// Whether an order (negative, zero or positive) is what the comparison asks for. Those that ask for none,
// such as Contains, take it to mean equality.
bool SatisfiesOrder(Comparison comparison, int order);

} // namespace Engine
