#include "engine/query/TextMatcher.h"

#include "engine/core/Guard.h"
#include "foundation/text/Collator.h"
#include "foundation/text/Composition.h"
#include "foundation/text/TextPieces.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

using Common::Trim;

namespace Engine {

namespace {

bool asksForOrder(Comparison comparison)
{
    return comparison >= Comparison::Less && comparison <= Comparison::GreaterOrEqual;
}

std::optional<double> numberIn(std::string_view text)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number, std::chars_format::fixed);
    return error == std::errc() && end == text.end() && std::isfinite(number) ? std::optional(number)
                                                                              : std::nullopt;
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t find(std::string_view text, std::string_view wanted, std::size_t from)
{
    const void* found = memmem(text.data() + from, text.size() - from, wanted.data(), wanted.size());
    return found ? static_cast<const char*>(found) - text.data() : text.npos;
}

bool isAscii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return U8_IS_SINGLE(c); });
}

bool isBeyondAscii(char c)
{
    return !U8_IS_SINGLE(c);
}

char loweredAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// Whether `text` at `at` holds `lower`, which is lower-case ASCII, in any case.
bool holdsLowered(std::string_view text, std::size_t at, std::string_view lower)
{
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (loweredAscii(text[at + i]) != lower[i])
            return false;
    }
    return true;
}

} // namespace

void TextMatcher::BeyondRuns::clear()
{
    starts.clear();
    next = 0;
    afterBeyond = false;
    read = {};
}

void TextMatcher::BeyondRuns::addBlock(std::size_t at, std::uint64_t beyond)
{
    // A byte beyond ASCII begins a run where the one before it is ASCII.
    for (std::uint64_t begins = beyond & ~(beyond << 1 | std::uint64_t{afterBeyond}); begins != 0;
         begins &= begins - 1)
        starts.push_back(static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(begins))));
    afterBeyond = beyond >> 63 != 0;
}

std::size_t TextMatcher::BeyondRuns::nextFrom(std::size_t& index, std::size_t at, std::size_t end) const
{
    if (index > 0 && starts[index - 1] >= at)
        index = 0;
    while (index < starts.size() && starts[index] < at)
        ++index;
    return index < starts.size() ? std::min<std::size_t>(starts[index], end) : end;
}

namespace {

constexpr std::size_t kBlock = 32;

#if defined(__x86_64__)
constexpr bool kHasBlocks = true;
static_assert(kBlock == sizeof(__m256i));

[[gnu::target("avx2")]] __m256i blockAt(std::string_view text, std::size_t at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
}

// One byte of the value, in either case where it is a letter: a byte of the text that has the bit that tells
// a letter's two cases apart set then is the letter in either case. Other bytes are compared as they are.
struct ByteInBlocks {
    __m256i caseBit;
    __m256i lower;
    std::size_t offset;
};

[[gnu::target("avx2")]] ByteInBlocks byteInBlocks(std::string_view lower, std::size_t offset)
{
    const char c = lower[offset];
    return {_mm256_set1_epi8(c >= 'a' && c <= 'z' ? 0x20 : 0), _mm256_set1_epi8(c), offset};
}

// Where the block of `text` from `at` holds the byte at its offset there.
[[gnu::target("avx2")]] __m256i holdsAt(std::string_view text, std::size_t at, const ByteInBlocks& byte)
{
    return _mm256_cmpeq_epi8(_mm256_or_si256(blockAt(text, at + byte.offset), byte.caseBit), byte.lower);
}

// Looks for `lower` (lower-case ASCII, not empty) in `text` in any case, from `at`, a block of positions at a
// time: those where its first, middle and last byte stand are found together, and only they are compared
// whole. Answers where it was found first, else npos; where it wasn't, `at` is where the rest is to be looked
// at, and `firstBeyond`, unless it was found, is where the first byte beyond ASCII stands before it. The
// bytes are made ready once, not for each block.
[[gnu::target("avx2")]] std::size_t findInBlocks(std::string_view text, std::string_view lower,
                                                 std::size_t& at, std::size_t& firstBeyond)
{
    const std::size_t last = lower.size() - 1;
    if (at + last + kBlock > text.size())
        return text.npos;
    const ByteInBlocks first = byteInBlocks(lower, 0), middle = byteInBlocks(lower, lower.size() / 2),
                       end = byteInBlocks(lower, last);
    for (; at + last + kBlock <= text.size(); at += kBlock) {
        if (const auto beyond = static_cast<unsigned>(_mm256_movemask_epi8(blockAt(text, at)));
            beyond != 0 && firstBeyond == text.npos)
            firstBeyond = at + static_cast<std::size_t>(std::countr_zero(beyond));
        auto found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(holdsAt(text, at, first), holdsAt(text, at, middle)), holdsAt(text, at, end))));
        for (; found != 0; found &= found - 1) {
            if (const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(found));
                holdsLowered(text, place, lower))
                return place;
        }
    }
    return text.npos;
}

// Where the processor has them, blocks of 64 bytes, each byte's comparison a bit of a mask. A block that the
// text's end cuts short is read in place: a byte past the end is read as a zero, which no value holds, and
// its memory is never touched, where the blocks of 32 have most fields, shorter than a block and the value,
// copied into a block of zeros first. A search of every field of a million for a rare word took 6 to 13 %
// less processor time so.
constexpr std::size_t kWideBlock = 64;

// A block cut short by the text's end has its bytes past the end zero.
template <bool kCut>
[[gnu::target("avx512f,avx512bw")]] __m512i wideBlockAt(std::string_view text, std::size_t at)
{
    if constexpr (!kCut)
        return _mm512_loadu_si512(text.data() + at);
    if (at >= text.size())
        return _mm512_setzero_si512();
    const std::size_t left = text.size() - at;
    return _mm512_maskz_loadu_epi8(left >= kWideBlock ? ~__mmask64{0} : (__mmask64{1} << left) - 1,
                                   text.data() + at);
}

struct ByteInWideBlocks {
    __m512i caseBit;
    __m512i lower;
    std::size_t offset;
};

[[gnu::target("avx512f,avx512bw")]] ByteInWideBlocks byteInWideBlocks(std::string_view lower,
                                                                      std::size_t offset)
{
    const char c = lower[offset];
    return {_mm512_set1_epi8(c >= 'a' && c <= 'z' ? 0x20 : 0), _mm512_set1_epi8(c), offset};
}

template <bool kCut>
[[gnu::target("avx512f,avx512bw")]] __mmask64 holdsAtWide(std::string_view text, std::size_t at,
                                                          const ByteInWideBlocks& byte, __mmask64 among)
{
    return _mm512_mask_cmpeq_epi8_mask(
        among, _mm512_or_si512(wideBlockAt<kCut>(text, at + byte.offset), byte.caseBit), byte.lower);
}

// The blocks from `at` as far as `until`, which those cut short by the end reach.
template <bool kCut>
[[gnu::target("avx512f,avx512bw")]] std::size_t
findInWideBlocks(std::string_view text, std::string_view lower, const ByteInWideBlocks (&bytes)[3],
                 std::size_t& at, std::size_t until, std::size_t& firstBeyond, TextMatcher::BeyondRuns* runs)
{
    std::size_t beyondAt = firstBeyond;
    for (; at < until; at += kWideBlock) {
        if (const __mmask64 beyond = _mm512_movepi8_mask(wideBlockAt<kCut>(text, at)); beyond != 0) {
            if (beyondAt == text.npos)
                beyondAt = at + static_cast<std::size_t>(std::countr_zero(beyond));
            if (runs)
                runs->addBlock(at, beyond);
        } else if (runs) {
            runs->afterBeyond = false;
        }
        // Where the last byte is found the value lies within the text.
        __mmask64 found = ~__mmask64{0};
        for (const ByteInWideBlocks& byte : bytes)
            found = holdsAtWide<kCut>(text, at, byte, found);
        for (; found != 0; found &= found - 1) {
            if (const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(found));
                holdsLowered(text, place, lower))
                return place;
        }
    }
    firstBeyond = beyondAt;
    return text.npos;
}

// As `findInBlocks`, to the text's end; where it isn't found, `runs` has all the text's runs beyond ASCII.
[[gnu::target("avx512f,avx512bw")]] std::size_t findInWideBlocks(std::string_view text,
                                                                 std::string_view lower, std::size_t at,
                                                                 std::size_t& firstBeyond,
                                                                 TextMatcher::BeyondRuns* runs)
{
    const std::size_t last = lower.size() - 1;
    const ByteInWideBlocks bytes[] = {byteInWideBlocks(lower, 0), byteInWideBlocks(lower, lower.size() / 2),
                                      byteInWideBlocks(lower, last)};
    const std::size_t whole = text.size() >= last + kWideBlock ? text.size() - last - kWideBlock + 1 : 0;
    if (const std::size_t found = findInWideBlocks<false>(text, lower, bytes, at, whole, firstBeyond, runs);
        found != text.npos)
        return found;
    const std::size_t found = findInWideBlocks<true>(text, lower, bytes, at, text.size(), firstBeyond, runs);
    if (runs && found == text.npos)
        runs->read = text;
    return found;
}

bool canSearchWideBlocks()
{
    static const bool canSearch = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return canSearch;
}

[[gnu::target("avx2")]] std::size_t beyondInBlocks(std::string_view text, std::size_t& at)
{
    for (; at + kBlock <= text.size(); at += kBlock) {
        if (const auto beyond = static_cast<unsigned>(_mm256_movemask_epi8(blockAt(text, at))))
            return at + static_cast<std::size_t>(std::countr_zero(beyond));
    }
    return text.npos;
}

bool canSearchInBlocks()
{
    static const bool canSearch = __builtin_cpu_supports("avx2");
    return canSearch;
}
#else
constexpr bool kHasBlocks = false;

std::size_t findInBlocks(std::string_view text, std::string_view, std::size_t&, std::size_t&)
{
    return text.npos;
}

std::size_t findInWideBlocks(std::string_view text, std::string_view, std::size_t, std::size_t&,
                             TextMatcher::BeyondRuns*)
{
    return text.npos;
}

bool canSearchWideBlocks()
{
    return false;
}

std::size_t beyondInBlocks(std::string_view text, std::size_t&)
{
    return text.npos;
}

bool canSearchInBlocks()
{
    return false;
}
#endif

// Where `text` holds `lower` (lower-case ASCII, not empty) in any case from `from` on, else npos; where it
// doesn't, `firstBeyond` is where its first byte beyond ASCII from there stands, if it has one.
std::size_t findLowered(std::string_view text, std::string_view lower, std::size_t from,
                        std::size_t& firstBeyond, TextMatcher::BeyondRuns* runs = nullptr)
{
    std::size_t at = from;
    firstBeyond = text.npos;
    if (runs)
        runs->clear();
    if (canSearchWideBlocks())
        return findInWideBlocks(text, lower, at, firstBeyond, runs);
    if (const std::size_t found = findInBlocks(text, lower, at, firstBeyond); found != text.npos)
        return found;
    // What is left, as most fields are, is shorter than a block and the value: it is searched as a block too,
    // followed by zeros, which no value holds.
    const std::string_view rest = text.substr(std::min(at, text.size()));
    if (std::array<char, 4 * kBlock> padded{}; rest.size() + lower.size() + kBlock <= padded.size()) {
        rest.copy(padded.data(), rest.size());
        const std::string_view block(padded.data(), rest.size() + lower.size() - 1 + kBlock);
        std::size_t blockAt = 0, blockBeyond = text.npos;
        if (const std::size_t found = findInBlocks(block, lower, blockAt, blockBeyond); found != text.npos)
            return at + found;
        if (firstBeyond == text.npos && blockBeyond != text.npos)
            firstBeyond = at + blockBeyond;
        return text.npos;
    }
    for (; at + lower.size() <= text.size(); ++at) {
        if (isBeyondAscii(text[at]) && firstBeyond == text.npos)
            firstBeyond = at;
        if (holdsLowered(text, at, lower))
            return at;
    }
    for (; at < text.size() && firstBeyond == text.npos; ++at) {
        if (isBeyondAscii(text[at]))
            firstBeyond = at;
    }
    return text.npos;
}

// Where the first byte beyond ASCII stands from `at`, else the text's size.
std::size_t nextBeyond(std::string_view text, std::size_t at)
{
    if (const std::size_t found = beyondInBlocks(text, at); found != text.npos)
        return found;
    while (at < text.size() && !isBeyondAscii(text[at]))
        ++at;
    return at;
}

// Where `text` begins within `read`, if it lies there.
std::optional<std::size_t> offsetWithin(std::string_view read, std::string_view text)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(read.data()),
               at = reinterpret_cast<std::uintptr_t>(text.data());
    if (read.empty() || at < begin || at + text.size() > begin + read.size())
        return std::nullopt;
    return at - begin;
}

} // namespace

bool SatisfiesOrder(Comparison comparison, int order)
{
    switch (comparison) {
    case Comparison::Less: return order < 0;
    case Comparison::LessOrEqual: return order <= 0;
    case Comparison::Greater: return order > 0;
    case Comparison::GreaterOrEqual: return order >= 0;
    default: return order == 0;
    }
}

TextMatcher::TextMatcher(const QueryTerm& term) : m_term(term)
{
    const bool isWholeText = term.comparison == Comparison::Is || asksForOrder(term.comparison);
    const std::string_view value = isWholeText ? Trim(term.value) : term.value;
    m_wanted = term.matchCase ? Common::Composed(value, m_composed) : m_folder.fold(value);
    if (asksForOrder(term.comparison)) {
        m_wantedNumber = numberIn(m_wanted);
        m_collator =
            std::make_shared<Collator>("", term.matchCase ? Collator::Case::Respect : Collator::Case::Ignore,
                                       Collator::Digits::AsNumbers);
    }
    m_wantedIsAscii = kHasBlocks && canSearchInBlocks() && !term.matchCase && !m_wanted.empty() &&
                      isAscii(m_wanted) && m_wanted.find('\0') == m_wanted.npos;
}

bool TextMatcher::matches(std::string_view text)
{
    // Folding each text took a search of every field half its time, and most hold no such value.
    if (searchesTogether()) {
        std::size_t firstBeyond = text.npos;
        const std::size_t found = findLowered(text, m_wanted, 0, firstBeyond, &m_runs);
        if (found == text.npos && (firstBeyond == text.npos || !containsAcrossFolded(text, firstBeyond)))
            return false;
        if (matchesAsItStands())
            return true;
        // Folding the text and looking for the value in it again took 15% of the processor time of a search
        // for a word in nearly all.
        if (found != text.npos) {
            if (const std::optional<bool> holds = holdsWordInPlace(text, found, m_term.wholeWords))
                return *holds;
        }
    }
    text = m_term.matchCase ? Common::Composed(text, m_composed) : m_folder.fold(text);
    const bool whole = m_term.wholeWords;
    switch (m_term.comparison) {
    case Comparison::Contains: return contains(text, whole, whole);
    case Comparison::WordBeginsWith: return contains(text, true, whole);
    default: break;
    }

    text = Trim(text);
    switch (m_term.comparison) {
    case Comparison::Is: return text == m_wanted;
    case Comparison::BeginsWith:
        return text.starts_with(m_wanted) && (!whole || isWordBreak(text, m_wanted.size()));
    case Comparison::EndsWith:
        return text.ends_with(m_wanted) && (!whole || isWordBreak(text, text.size() - m_wanted.size()));
    default: return !text.empty() && SatisfiesOrder(m_term.comparison, compare(text));
    }
}

std::optional<bool> TextMatcher::holdsWordInPlace(std::string_view text, std::size_t found, bool atWordEnd)
{
    bool isKnown = true;
    for (std::size_t ignored = 0; found != text.npos;
         found = findLowered(text, m_wanted, found + 1, ignored)) {
        const std::optional<bool> begins = wordBreakInPlace(text, found);
        if (begins == false)
            continue;
        const std::optional<bool> ends = atWordEnd ? wordBreakInPlace(text, found + m_wanted.size()) : true;
        if (ends == false)
            continue;
        if (begins && ends)
            return true;
        isKnown = false;
    }
    if (!isKnown)
        return std::nullopt;
    // The folded text holds the value elsewhere only across what a character beyond ASCII folds to.
    const std::size_t beyond = nextBeyond(text, 0);
    return beyond == text.size() || !containsAcrossFolded(text, beyond) ? std::optional(false) : std::nullopt;
}

std::size_t TextMatcher::findAsItStands(std::string_view bytes)
{
    std::size_t ignored = 0;
    return findLowered(bytes, m_wanted, 0, ignored, &m_runs);
}

bool TextMatcher::mayHoldAcrossFolded(std::string_view text)
{
    std::size_t firstBeyond = 0;
    if (const auto base = offsetWithin(m_runs.read, text); !base)
        firstBeyond = nextBeyond(text, 0);                 // Read without the blocks that note the runs.
    else if (text.empty() || !isBeyondAscii(text.front())) // The texts come in their order, mostly.
        firstBeyond = m_runs.nextFrom(m_runs.next, *base, *base + text.size()) - *base;
    return firstBeyond < text.size() && containsAcrossFolded(text, firstBeyond);
}

// The value stands across what a character beyond ASCII folds to only within as many bytes on either side as
// it has, which ASCII alone fills: each such character is folded with those bytes, and with the next one
// beyond ASCII where that is as near.
bool TextMatcher::containsAcrossFolded(std::string_view text, std::size_t firstBeyond)
{
    const std::size_t reach = m_wanted.size();
    // The blocks that found no value found where these are, without reading the text again.
    const std::optional<std::size_t> base = offsetWithin(m_runs.read, text);
    std::size_t run = 0;
    const auto nextBeyond = [&](std::string_view text, std::size_t at) {
        if (!base)
            return Engine::nextBeyond(text, at);
        if (at < text.size() && isBeyondAscii(text[at]))
            return at;
        return m_runs.nextFrom(run, *base + at, *base + text.size()) - *base;
    };
    for (std::size_t at = firstBeyond; at < text.size();) {
        // The next character beyond ASCII, which is the next to look at once it lies too far to join these.
        std::size_t end = at, next = at;
        while (end < text.size() && isBeyondAscii(text[end])) {
            while (++end < text.size() && U8_IS_TRAIL(text[end])) {
            }
            if (next = nextBeyond(text, end); next - end < reach)
                end = next;
        }
        // A character alone, with ASCII for as far as the value reaches on either side, as most are.
        if (const std::optional<bool> holds = holdsAcrossCharacter(text, at, end)) {
            if (*holds)
                return true;
            at = next;
            continue;
        }
        std::size_t begin = at > reach ? at - reach : 0;
        while (begin > 0 && U8_IS_TRAIL(text[begin]))
            --begin;
        const std::size_t stop = std::min(text.size(), end + reach);
        const std::string_view folded = m_folder.fold(text.substr(begin, stop - begin));
        if (find(folded, m_wanted, 0) != folded.npos)
            return true;
        at = next;
    }
    return false;
}

std::optional<bool> TextMatcher::holdsAcrossCharacter(std::string_view text, std::size_t at, std::size_t end)
{
    const std::string_view sequence = text.substr(at, end - at);
    if (sequence.size() != 1 + U8_COUNT_TRAIL_BYTES(sequence.front()))
        return std::nullopt;
    const char folded = foldedToOne(sequence);
    if (folded == kFoldsBeyondAscii)
        return false;
    if (folded == kFoldsOtherwise)
        return std::nullopt;
    // Where the value holds the folded character, the ASCII before and after it must hold the rest.
    const std::size_t before = at, after = text.size() - end;
    for (std::size_t place = m_wanted.find(folded); place != m_wanted.npos;
         place = m_wanted.find(folded, place + 1)) {
        const std::size_t rest = m_wanted.size() - place - 1;
        if (place <= before && rest <= after && holdsLowered(text, at - place, m_wanted.substr(0, place)) &&
            holdsLowered(text, end, m_wanted.substr(place + 1)))
            return true;
    }
    return false;
}

char TextMatcher::foldedToOne(std::string_view sequence)
{
    const auto of = [&] {
        const std::string& folded = m_folder.foldedCharacter(sequence);
        // Of ASCII, the value holds none of what lies beyond it: nothing of it is within a match, nor so is
        // the character, which parts the ASCII on either side.
        if (!folded.empty() && std::ranges::all_of(folded, isBeyondAscii))
            return kFoldsBeyondAscii;
        return folded.size() == 1 ? folded.front() : kFoldsOtherwise;
    };
    if (sequence.size() != 2)
        return of();
    // As most are: the look-up in the folder took a search of every field of a million 2 to 3% of its time.
    char& known = m_foldedPairs[static_cast<std::size_t>(sequence[0] & 0x1F) << 6 | (sequence[1] & 0x3F)];
    if (known == kFoldsUnknown)
        known = of();
    return known;
}

bool TextMatcher::contains(std::string_view text, bool atWordStart, bool atWordEnd)
{
    if (text.size() < m_wanted.size() || m_wanted.empty())
        return m_wanted.empty();
    for (std::size_t at = find(text, m_wanted, 0); at != text.npos; at = find(text, m_wanted, at + 1)) {
        if ((!atWordStart || isWordBreak(text, at)) &&
            (!atWordEnd || isWordBreak(text, at + m_wanted.size())))
            return true;
    }
    return false;
}

std::optional<bool> TextMatcher::wordBreakInPlace(std::string_view text, std::size_t position)
{
    if (position == 0 || position == text.size())
        return true;
    const char before = text[position - 1], after = text[position];
    // The folded text has other bytes there.
    if (isBeyondAscii(before) || isBeyondAscii(after))
        return std::nullopt;
    if (before == ' ' || after == ' ')
        return true;
    if (isAsciiLetterOrDigit(before) && isAsciiLetterOrDigit(after))
        return false;
    if (before == ':' || after == ':')
        return true;
    // What ICU answers whatever stands around: a line breaks from a word, and a stop or comma that a space, a
    // line or the end follows ends it.
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    if (isLineEnd(before) || isLineEnd(after))
        return before != '\r' || after != '\n';
    const bool endsSentence = after == '.' || after == ',' || after == ';';
    const bool thenSpace =
        position + 1 == text.size() || text[position + 1] == ' ' || isLineEnd(text[position + 1]);
    if (isAsciiLetterOrDigit(before) && endsSentence && thenSpace)
        return true;
    return std::nullopt;
}

bool TextMatcher::isWordBreak(std::string_view text, std::size_t position)
{
    // The usual cases are settled without ICU, which takes a microsecond.
    if (position == 0 || position == text.size() || text[position - 1] == ' ' || text[position] == ' ')
        return true;
    if (isAsciiLetterOrDigit(text[position - 1]) && isAsciiLetterOrDigit(text[position]))
        return false;
    // Unicode keeps "doi:abc" together, for the sake of Swedish abbreviations.
    if (text[position - 1] == ':' || text[position] == ':')
        return true;

    UErrorCode error = U_ZERO_ERROR;
    if (!m_words)
        m_words.reset(ubrk_open(UBRK_WORD, "", nullptr, 0, &error), ubrk_close);
    UText utf8 = UTEXT_INITIALIZER;
    utext_openUTF8(&utf8, text.data(), static_cast<std::int64_t>(text.size()), &error);
    Require(U_SUCCESS(error), Status::Failed);
    ubrk_setUText(m_words.get(), &utf8, &error);
    utext_close(&utf8);
    return ubrk_isBoundary(m_words.get(), static_cast<std::int32_t>(position));
}

int TextMatcher::compare(std::string_view text) const
{
    if (const auto number = m_wantedNumber ? numberIn(text) : std::nullopt)
        return (*number > *m_wantedNumber) - (*number < *m_wantedNumber);
    return m_collator->compare(text, m_wanted);
}

} // namespace Engine
