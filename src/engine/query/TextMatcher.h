#pragma once

#include "engine/query/Query.h"
#include "engine/query/TextFolder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Collator;
struct UBreakIterator;

namespace Engine {

// Tests UTF-8 texts against the comparison and value of one search term. For one thread at a time.
class TextMatcher {
public:
    // Where the runs of bytes beyond ASCII begin in a text, as its blocks are read.
    struct BeyondRuns {
        void clear();
        // The block of 64 bytes from `at`, with a bit for each byte beyond ASCII.
        void addBlock(std::size_t at, std::uint64_t beyond);
        // The first that begins at `at` or after, from `index` on, which it moves there; else `end`.
        std::size_t nextFrom(std::size_t& index, std::size_t at, std::size_t end) const;

        std::vector<std::uint32_t> starts; // From the beginning of the bytes read.
        std::size_t next = 0;              // The first of them after the last text that was asked about.
        bool afterBeyond = false;          // The last byte of the block before is beyond ASCII.
        std::string_view read;             // All of whose runs these are, once it was read to its end.
    };

    explicit TextMatcher(const QueryTerm& term);

    bool matches(std::string_view text);

    // For many texts that lie in one piece of bytes, as a record's fields do: whether the value is looked for
    // in all of them at once first, as a value of ASCII that the texts contain or begin a word with can be.
    bool searchesTogether() const { return m_wantedIsAscii && isContains(); }
    // Where `bytes` hold the value as they stand, else npos; where they don't, what of them lies beyond ASCII
    // is noted for mayHoldAcrossFolded. The value is so many bytes there.
    std::size_t findAsItStands(std::string_view bytes);
    std::size_t sizeAsItStands() const { return m_wanted.size(); }
    // Whether a text that holds the value as it stands matches.
    bool matchesAsItStands() const { return m_term.comparison == Comparison::Contains && !m_term.wholeWords; }
    // Whether `text`, within the bytes in which findAsItStands found nothing last, may match: only where its
    // folded form holds the value across what a character beyond ASCII folds to.
    bool mayHoldAcrossFolded(std::string_view text);

private:
    bool isContains() const
    {
        return m_term.comparison == Comparison::Contains || m_term.comparison == Comparison::WordBeginsWith;
    }
    // Whether the folded text holds the value at the start of a word (and at its end, where `atWordEnd`), as
    // the places where `text` holds it as it stands, from `found` on, tell. Unknown where the word's edges
    // there are not plain from the bytes beside them, or where the folded text may hold it elsewhere too.
    std::optional<bool> holdsWordInPlace(std::string_view text, std::size_t found, bool atWordEnd);
    // As isWordBreak answers for the folded text at the place that `position` of `text` comes to, where the
    // bytes around it settle that; for a text in which the value stands there as it is.
    std::optional<bool> wordBreakInPlace(std::string_view text, std::size_t position);
    bool containsAcrossFolded(std::string_view text, std::size_t firstBeyond);
    // Whether the folded text holds the value across the one character from `at` to `end`, which has only
    // ASCII for as many bytes as the value on either side. Unknown for a character that folds to none or to
    // more than one of ASCII.
    std::optional<bool> holdsAcrossCharacter(std::string_view text, std::size_t at, std::size_t end);
    // What the character of the UTF-8 sequence folds to: one character of ASCII, or one of these.
    static constexpr char kFoldsUnknown = '\0';
    static constexpr char kFoldsBeyondAscii = '\x80'; // Nothing of ASCII, but something.
    static constexpr char kFoldsOtherwise = '\x81';
    char foldedToOne(std::string_view sequence);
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
    BeyondRuns m_runs;
    std::array<char, 2048> m_foldedPairs{}; // Of the sequences of two bytes, by their bits after the marks.
    std::shared_ptr<Collator> m_collator;
    std::shared_ptr<UBreakIterator> m_words;
};

// Whether an order (negative, zero or positive) is what the comparison asks for. Those that ask for none,
// such as Contains, take it to mean equality.
bool SatisfiesOrder(Comparison comparison, int order);

} // namespace Engine
