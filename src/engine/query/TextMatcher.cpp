#include "engine/query/TextMatcher.h"

#include "engine/core/Guard.h"
#include "foundation/text/Collator.h"
#include "foundation/text/Composition.h"
#include "foundation/text/TextPieces.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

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
}

bool TextMatcher::matches(std::string_view text)
{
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
