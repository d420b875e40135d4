#include "foundation/text/Collator.h"

#include "foundation/failure/StatusError.h"

#include <QVarLengthArray>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <tuple>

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

constexpr wchar_t kMergeSeparator = L'\uFFFE';

} // namespace

// Keys of texts of ASCII characters and U+FFFE, which sorts below them all, as ICU makes them at the
// secondary strength without a case level, at a fraction of the cost: making a million titles' keys took a
// quarter of a first sort, most of it in ICU. A character has one collation element, and the key is their
// primary weights, compressed as ICU compresses them, and then the count of their common secondary weights; a
// run of digits sorted as a number has ICU's numeric weights. The weights are ICU's, read from its key of
// each character, and the collator keys texts here only where ICU's keys of every pair of the characters, of
// many numbers and of random texts are the same bytes: a language whose letters are two characters ("ch" in
// Czech), or whose weights differ otherwise, leaves its texts to ICU.
class Collator::AsciiKeys {
public:
    // Null where the keys made here would differ from ICU's.
    static std::unique_ptr<AsciiKeys> Make(UCollator* collator, bool numeric);

    // The first `limit` bytes of the text's key, or nothing where it holds other characters.
    template <class Char>
    std::optional<std::string> keyOf(std::basic_string_view<Char> text, std::size_t limit) const;
    // The same added to `key`, which is left as it was where the text holds other characters.
    template <class Char>
    bool appendKey(std::basic_string_view<Char> text, std::size_t limit, std::string& key) const;

private:
    // A character's primary weight; none of its bytes is zero. Empty for one that isn't keyed here.
    struct Weight {
        std::array<std::uint8_t, 4> bytes{};
        std::uint8_t size = 0;
    };
    // The key as it is made: the primary weights so far.
    struct Writer {
        std::string& key;                // What comes before the text's key is left as it is.
        std::uint8_t compressedLead = 0; // Of the weight before, where ICU leaves it out of the next.
        std::size_t weights = 0;
    };
    // As ICU writes the primary weights, leaving out the first byte that equals the one before where that
    // byte allows it, and then marking the change of it.
    inline void put(Writer& writer, const Weight& weight) const;
    // ICU's numeric collation elements for a run of digits; false for one too long.
    template <class Char>
    bool putNumber(Writer& writer, std::basic_string_view<Char> digits) const;
    void putNumericPrimary(Writer& writer, std::uint32_t primary) const;
    template <class Char>
    bool isKeyed(Char c) const;

    std::array<Weight, 128> m_ascii;
    std::array<bool, 128> m_keyed{}; // Those with a weight, and digits sorted as numbers.
    Weight m_separator;
    std::array<bool, 256> m_compressible{};
    bool m_numeric = false;
    std::uint8_t m_numericLead = 0;
    std::vector<std::string> m_commons; // The secondary level of so many common weights.
};

template <class Char>
bool Collator::AsciiKeys::isKeyed(Char c) const
{
    const auto code = static_cast<std::make_unsigned_t<Char>>(c);
    return code < 128
               ? m_keyed[code]
               : code == static_cast<std::make_unsigned_t<Char>>(kMergeSeparator) && m_separator.size != 0;
}

[[gnu::always_inline]] inline void Collator::AsciiKeys::put(Writer& writer, const Weight& weight) const
{
    constexpr std::uint8_t kMergeSeparatorByte = 2, kCompressionLow = 3, kCompressionHigh = 0xFF;
    const std::uint8_t lead = weight.bytes[0];
    if (lead != writer.compressedLead) {
        if (writer.compressedLead != 0 && lead > writer.compressedLead)
            writer.key.push_back(static_cast<char>(kCompressionHigh));
        else if (writer.compressedLead != 0 && lead > kMergeSeparatorByte)
            writer.key.push_back(static_cast<char>(kCompressionLow));
        writer.key.push_back(static_cast<char>(lead));
        writer.compressedLead = m_compressible[lead] ? lead : 0;
    }
    // Most weights are of two bytes, the first left out: a letter's key is then one byte.
    if (weight.size == 2)
        writer.key.push_back(static_cast<char>(weight.bytes[1]));
    else if (weight.size > 2)
        writer.key.append(reinterpret_cast<const char*>(weight.bytes.data()) + 1, weight.size - 1);
    ++writer.weights;
}

void Collator::AsciiKeys::putNumericPrimary(Writer& writer, std::uint32_t primary) const
{
    Weight weight{
        {m_numericLead, std::uint8_t(primary >> 16), std::uint8_t(primary >> 8), std::uint8_t(primary)}, 1};
    while (weight.size < 4 && weight.bytes[weight.size] != 0)
        ++weight.size;
    put(writer, weight);
}

template <class Char>
bool Collator::AsciiKeys::putNumber(Writer& writer, std::basic_string_view<Char> text) const
{
    // Leading zeros don't count, but for the last.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    constexpr std::size_t kMostDigits = 254; // Where ICU begins another number.
    if (text.size() > kMostDigits)
        return false;
    const auto digit = [&](std::size_t i) { return static_cast<std::uint32_t>(text[i] - '0'); };
    std::size_t length = text.size();
    // One weight of two, three or four bytes, as the value is small.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length && length <= 7; ++i)
        value = value * 10 + digit(i);
    if (length <= 7 && value < 74) {
        putNumericPrimary(writer, (2 + value) << 16);
        return true;
    }
    if (length <= 7 && value - 74 < 40 * 254) {
        value -= 74;
        putNumericPrimary(writer, (76 + value / 254) << 16 | (2 + value % 254) << 8);
        return true;
    }
    if (length <= 7 && value - 74 - 40 * 254 < 16 * 254 * 254) {
        value -= 74 + 40 * 254;
        putNumericPrimary(writer, (116 + value / (254 * 254)) << 16 | (2 + value / 254 % 254) << 8 |
                                      (2 + value % 254));
        return true;
    }
    // The count of pairs of digits, then the pairs, three to a weight, without the pairs of zeros that end
    // it.
    std::uint32_t primary = static_cast<std::uint32_t>(128 + (length + 1) / 2) << 16;
    while (digit(length - 1) == 0 && digit(length - 2) == 0)
        length -= 2;
    std::size_t next = length % 2 == 1 ? 1 : 2;
    std::uint32_t pair = 11 + 2 * (length % 2 == 1 ? digit(0) : digit(0) * 10 + digit(1));
    int shift = 8;
    for (; next < length; next += 2) {
        if (shift == 0) {
            putNumericPrimary(writer, primary | pair);
            primary = 0;
            shift = 16;
        } else {
            primary |= pair << shift;
            shift -= 8;
        }
        pair = 11 + 2 * (digit(next) * 10 + digit(next + 1));
    }
    putNumericPrimary(writer, primary | (pair - 1) << shift);
    return true;
}

template <class Char>
std::optional<std::string> Collator::AsciiKeys::keyOf(std::basic_string_view<Char> text,
                                                      std::size_t limit) const
{
    std::string key;
    key.reserve(std::min(limit, 2 * text.size() + 4));
    if (!appendKey(text, limit, key))
        return std::nullopt;
    return key;
}

template <class Char>
bool Collator::AsciiKeys::appendKey(std::basic_string_view<Char> text, std::size_t limit,
                                    std::string& key) const
{
    // Another character may change the weights of those before it, as an accent after a letter can.
    if (!std::ranges::all_of(text, [&](Char c) { return isKeyed(c); }))
        return false;
    const std::size_t start = key.size();
    const auto size = [&] { return key.size() - start; };
    Writer writer{key};
    for (std::size_t i = 0; i < text.size() && size() < limit;) {
        const auto code = static_cast<std::make_unsigned_t<Char>>(text[i]);
        if (m_numeric && code >= '0' && code <= '9') {
            const std::size_t first = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (!putNumber(writer, text.substr(first, i - first))) {
                key.resize(start);
                return false;
            }
        } else {
            put(writer, code < 128 ? m_ascii[code] : m_separator);
            ++i;
        }
    }
    if (size() < limit) {
        if (writer.weights >= m_commons.size()) {
            key.resize(start);
            return false;
        }
        key.push_back('\x01');
        key += m_commons[writer.weights];
    }
    if (size() > limit)
        key.resize(start + limit);
    return true;
}

std::unique_ptr<Collator::AsciiKeys> Collator::AsciiKeys::Make(UCollator* collator, bool numeric)
{
    auto keys = std::make_unique<AsciiKeys>();
    keys->m_numeric = numeric;
    const auto icuKeyOf = [&](std::wstring_view text) { return sortKeyOf(collator, toUtf16(text)); };
    // A key's primary level, and what follows it.
    const auto levelsOf = [](const std::string& key) {
        const std::size_t end = key.find('\x01');
        return end == std::string::npos ? std::pair(key, std::string())
                                        : std::pair(key.substr(0, end), key.substr(end + 1));
    };
    // Texts are keyed here as far as the first 256 bytes of them, as sorting keys them, take ICU's.
    constexpr std::size_t kMostWeights = 320;
    for (std::size_t count = 0; count <= kMostWeights; ++count)
        keys->m_commons.push_back(levelsOf(icuKeyOf(std::wstring(count, L'a'))).second);

    std::wstring characters;
    for (wchar_t c = L'\t'; c < 128; ++c) {
        if ((c > L'\r' && c < L' ') || c == 127 || (numeric && c >= L'0' && c <= L'9'))
            continue;
        characters.push_back(c);
    }
    characters.push_back(kMergeSeparator);
    std::wstring keyed;
    for (const wchar_t c : characters) {
        const auto [primary, rest] = levelsOf(icuKeyOf({&c, 1}));
        if (primary.empty() || primary.size() > 4 || rest != keys->m_commons[1])
            continue;
        Weight& weight =
            c == kMergeSeparator ? keys->m_separator : keys->m_ascii[static_cast<std::size_t>(c)];
        weight.size =
            static_cast<std::uint8_t>(primary.copy(reinterpret_cast<char*>(weight.bytes.data()), 4));
        keyed.push_back(c);
    }
    // A weight's first byte is left out after one that has the same where ICU compresses it.
    for (const wchar_t c : keyed) {
        const std::string primary = levelsOf(icuKeyOf({&c, 1})).first;
        const std::string twice = levelsOf(icuKeyOf(std::wstring(2, c))).first;
        if (primary.size() > 1 && twice == primary + primary.substr(1))
            keys->m_compressible[static_cast<std::uint8_t>(primary.front())] = true;
    }
    for (std::size_t c = 0; c < keys->m_ascii.size(); ++c)
        keys->m_keyed[c] = keys->m_ascii[c].size != 0 || (numeric && c >= '0' && c <= '9');
    if (numeric) {
        const std::string zero = levelsOf(icuKeyOf(L"0")).first;
        if (zero.size() != 2 || zero[1] != 2)
            return nullptr;
        keys->m_numericLead = static_cast<std::uint8_t>(zero.front());
    }

    const auto same = [&](const std::wstring& text) {
        const std::optional<std::string> key = keys->keyOf(std::wstring_view(text), SIZE_MAX);
        return key && *key == icuKeyOf(text);
    };
    std::wstring text(2, L' ');
    for (const wchar_t first : keyed) {
        for (const wchar_t second : keyed) {
            text[0] = first, text[1] = second;
            if (!same(text))
                return nullptr;
        }
    }
    std::mt19937 random(1);
    const std::wstring_view digits = L"0123456789";
    const auto pick = [&](std::wstring_view from) { return from[random() % from.size()]; };
    std::vector<std::wstring> samples = {L"",         L"0",          L"00",         L"007",
                                         L"73",       L"74",         L"10233",      L"10234",
                                         L"1042489",  L"1042490",    L"9999999",    L"10000000",
                                         L"12000000", L"1200000000", L"a1b22c333d", L"v9 v10 v100"};
    for (int value = 0; value < 1200; value += value < 300 ? 1 : 7)
        samples.push_back(std::to_wstring(value));
    for (int count = 0; count < 400; ++count) {
        std::wstring number(1 + random() % 30, L'0');
        std::ranges::generate(number, [&] { return pick(digits); });
        samples.push_back(number);
    }
    const std::wstring mixed = keyed + std::wstring(digits) + L"    eeaa";
    for (int count = 0; count < 2000; ++count) {
        std::wstring sample(random() % 60, L' ');
        std::ranges::generate(sample, [&] { return pick(mixed); });
        samples.push_back(sample);
    }
    if (!std::ranges::all_of(samples, same))
        return nullptr;
    return keys;
}

// Made on the first key asked for, once for all collators opened alike.
struct Collator::AsciiKeysOnce {
    AsciiKeysOnce() = default;
    AsciiKeysOnce(const AsciiKeysOnce&) = delete;
    AsciiKeysOnce& operator=(const AsciiKeysOnce&) = delete;
    // Once the last collator set alike and the table of them have gone, at the end of the process.
    ~AsciiKeysOnce() { ucol_close(collator); }

    UCollator* collator = nullptr; // Of the first of them.
    bool numeric = false;
    std::once_flag once;
    std::unique_ptr<AsciiKeys> keys;
};

const Collator::AsciiKeys* Collator::asciiKeys() const
{
    if (!m_ascii)
        return nullptr;
    std::call_once(m_ascii->once,
                   [&] { m_ascii->keys = AsciiKeys::Make(m_ascii->collator, m_ascii->numeric); });
    return m_ascii->keys.get();
}

Collator::Collator(std::string_view locale, Case letterCase, Digits digits)
{
    UErrorCode error = U_ZERO_ERROR;
    std::string opened = locale.empty() ? systemLocale() : std::string(locale);
    UCollator* collator = ucol_open(opened.c_str(), &error);
    if (U_FAILURE(error)) {
        error = U_ZERO_ERROR;
        opened = systemLocale();
        collator = ucol_open(opened.c_str(), &error);
    }
    m_collator.reset(collator, ucol_close);
    // Width is a third-level difference like case, so case gets a level of its own.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator, UCOL_CASE_LEVEL, letterCase == Case::Respect ? UCOL_ON : UCOL_OFF, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, digits == Digits::AsNumbers ? UCOL_ON : UCOL_OFF,
                      &error);
    if (U_FAILURE(error))
        throw StatusError(Status::Failed);
    if (letterCase == Case::Ignore) {
        // Each holds a copy of the collator that made it, for as long as collators set alike are there.
        static std::mutex mutex;
        static std::map<std::tuple<std::string, bool>, std::shared_ptr<AsciiKeysOnce>> made;
        const std::lock_guard lock(mutex);
        std::shared_ptr<AsciiKeysOnce>& once = made[{opened, digits == Digits::AsNumbers}];
        if (!once) {
            once = std::make_shared<AsciiKeysOnce>();
            once->collator = ucol_clone(collator, &error);
            once->numeric = digits == Digits::AsNumbers;
        }
        if (U_SUCCESS(error) && once->collator)
            m_ascii = once;
    }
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
    if (const AsciiKeys* ascii = asciiKeys())
        if (std::optional<std::string> key = ascii->keyOf(text, SIZE_MAX))
            return std::move(*key);
    return sortKeyOf(m_collator.get(), toUtf16(text));
}

std::string Collator::sortKey(std::string_view utf8) const
{
    std::string key;
    key.reserve(2 * utf8.size() + 4);
    appendSortKey(utf8, key);
    return key;
}

void Collator::appendSortKey(std::string_view utf8, std::string& key) const
{
    if (const AsciiKeys* ascii = asciiKeys(); ascii && ascii->appendKey(utf8, SIZE_MAX, key))
        return;
    key += sortKeyOf(m_collator.get(), utf16Of(utf8));
}

std::string Collator::sortKeyStart(std::wstring_view text, std::size_t limit) const
{
    std::string key;
    appendSortKeyStart(text, limit, key);
    return key;
}

void Collator::appendSortKeyStart(std::wstring_view text, std::size_t limit, std::string& key) const
{
    if (const AsciiKeys* ascii = asciiKeys(); ascii && ascii->appendKey(text, limit, key))
        return;
    const Utf16Buffer units = toUtf16(text);
    UCharIterator characters;
    uiter_setString(&characters, units.data(), units.size());
    std::uint32_t state[2] = {};
    const std::size_t start = key.size();
    key.resize(start + limit);
    UErrorCode error = U_ZERO_ERROR;
    const int size = ucol_nextSortKeyPart(m_collator.get(), &characters, state,
                                          reinterpret_cast<std::uint8_t*>(key.data() + start),
                                          static_cast<std::int32_t>(limit), &error);
    if (U_FAILURE(error)) {
        key.resize(start);
        key += sortKeyOf(m_collator.get(), units).substr(0, limit);
        return;
    }
    key.resize(start + static_cast<std::size_t>(size));
}

int Orvane::CompareText(std::wstring_view a, std::wstring_view b, bool caseSensitive)
{
    return Collator::Default(caseSensitive ? Collator::Case::Respect : Collator::Case::Ignore).compare(a, b);
}
