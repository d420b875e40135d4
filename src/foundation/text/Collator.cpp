#include "foundation/text/Collator.h"

#include "foundation/failure/StatusError.h"

#include <QVarLengthArray>

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

using Utf16Buffer = QVarLengthArray<UChar, 256>;

Utf16Buffer toUtf16(std::wstring_view text)
{
    Utf16Buffer units;
    for (const wchar_t c : text) {
        if (c > 0xFFFF) {
            units.append(U16_LEAD(c));
            units.append(U16_TRAIL(c));
        } else {
            units.append(static_cast<UChar>(c));
        }
    }
    return units;
}

// Bytes that aren't UTF-8 stand for U+FFFD, as they do for the UTF-8 comparison.
Utf16Buffer utf16Of(std::string_view utf8)
{
    Utf16Buffer units(static_cast<qsizetype>(utf8.size()));
    std::int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<std::int32_t>(units.size()), &length, utf8.data(),
                         static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &error);
    units.resize(U_SUCCESS(error) ? length : 0);
    return units;
}

std::string sortKeyOf(UCollator* collator, const Utf16Buffer& units)
{
    QVarLengthArray<std::uint8_t, 1024> key(1024);
    const auto fill = [&] {
        return ucol_getSortKey(collator, units.data(), units.size(), key.data(), key.size());
    };
    const int sizeWithZero = fill();
    if (sizeWithZero > key.size()) {
        key.resize(sizeWithZero);
        fill();
    }
    return std::string(reinterpret_cast<const char*>(key.data()), std::max(sizeWithZero - 1, 0));
}

// The C locale orders by code point, which puts "Zeta" before "alpha": nobody's alphabet.
const char* systemLocale()
{
    const char* locale = uloc_getDefault();
    return std::string_view(locale).ends_with("POSIX") || std::string_view(locale) == "c" ? "" : locale;
}

} // namespace

Collator::Collator(std::string_view locale, Case letterCase, Digits digits)
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.empty() ? systemLocale() : std::string(locale).c_str(), &error);
    if (U_FAILURE(error)) {
        error = U_ZERO_ERROR;
        collator = ucol_open(systemLocale(), &error);
    }
    m_collator.reset(collator, ucol_close);
    // Width is a third-level difference like case, so case gets a level of its own.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator, UCOL_CASE_LEVEL, letterCase == Case::Respect ? UCOL_ON : UCOL_OFF, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, digits == Digits::AsNumbers ? UCOL_ON : UCOL_OFF,
                      &error);
    if (U_FAILURE(error))
        throw StatusError(Status::Failed);
}

const Collator& Collator::Default(Case letterCase)
{
    static const Collator respecting({}, Case::Respect);
    static const Collator ignoring({}, Case::Ignore);
    return letterCase == Case::Respect ? respecting : ignoring;
}

int Collator::compare(std::wstring_view a, std::wstring_view b) const
{
    const Utf16Buffer left = toUtf16(a), right = toUtf16(b);
    return ucol_strcoll(m_collator.get(), left.data(), left.size(), right.data(), right.size());
}

int Collator::compare(std::string_view utf8A, std::string_view utf8B) const
{
    UErrorCode error = U_ZERO_ERROR;
    return ucol_strcollUTF8(m_collator.get(), utf8A.data(), utf8A.size(), utf8B.data(), utf8B.size(), &error);
}

std::string Collator::sortKey(std::wstring_view text) const
{
    return sortKeyOf(m_collator.get(), toUtf16(text));
}

std::string Collator::sortKey(std::string_view utf8) const
{
    return sortKeyOf(m_collator.get(), utf16Of(utf8));
}

std::string Collator::sortKeyStart(std::wstring_view text, std::size_t limit) const
{
    const Utf16Buffer units = toUtf16(text);
    UCharIterator characters;
    uiter_setString(&characters, units.data(), units.size());
    std::uint32_t state[2] = {};
    std::string key(limit, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int size = ucol_nextSortKeyPart(m_collator.get(), &characters, state,
                                          reinterpret_cast<std::uint8_t*>(key.data()),
                                          static_cast<std::int32_t>(limit), &error);
    if (U_FAILURE(error))
        return sortKey(text).substr(0, limit);
    key.resize(size);
    return key;
}

int Orvane::CompareText(std::wstring_view a, std::wstring_view b, bool caseSensitive)
{
    return Collator::Default(caseSensitive ? Collator::Case::Respect : Collator::Case::Ignore).compare(a, b);
}
