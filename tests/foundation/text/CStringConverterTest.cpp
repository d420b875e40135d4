/*
 * Encodes and decodes short texts with converters for several encodings, then checks what becomes
 * of characters and bytes that don't fit.
 */
#include "foundation/text/CStringConverter.h"

#include <gtest/gtest.h>

using namespace Orvane::CP;

TEST(StringConverter, ConvertsBothWays)
{
    const struct {
        encoding kind;
        unsigned codePage;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {enc_windows_latin1, 0, L"Aé€", "A\xE9\x80"},
        {enc_utf8, 0, L"😀", "\xF0\x9F\x98\x80"},
        {enc_mac_roman, 0, L"é", "\x8E"},
        {enc_mac_symbol, 0, L"αΩλ≤∑ 1", "aWl\xA3\xE5 1"},
        {enc_code_page, 1251, L"Жук", "\xC6\xF3\xEA"},
        {enc_code_page, 932, L"日本", "\x93\xFA\x96\x7B"},
        {enc_code_page, 437, L"ü", "\x81"},
        {enc_windows_latin1, 0, std::wstring(10000, L'é'), std::string(10000, '\xE9')},
    };
    for (const auto& [kind, codePage, text, bytes] : cases) {
        EXPECT_EQ(CStringConverter(kind, codePage).encode(text), bytes);
        EXPECT_EQ(CStringConverter(kind, codePage).decode(bytes), text);
    }
}

TEST(StringConverter, LosesOnlyWhatItIsToldTo)
{
    const CStringConverter latin(enc_windows_latin1), utf8(enc_utf8);
    // Without a substitute the output ends at the first character that can't be encoded, so B is
    // lost too. With '?' the encoding goes on, one mark to a character.
    EXPECT_EQ(latin.encode(L"AλB"), "A");
    EXPECT_EQ(latin.encode(L"Aλ😀B", '?'), "A??B");
    EXPECT_EQ(utf8.decode("A\xC3\x28"), L"");
    // C3 has no continuation byte and E2 82 is cut short, so each becomes one U+FFFD. The strict
    // decode above gives up the whole text for the same C3.
    EXPECT_EQ(utf8.decode_lossy("A\xC3\x28\xE2\x82"), L"A\uFFFD(\uFFFD");
    EXPECT_EQ(CStringConverter(enc_none).encode(L"A"), "");
    EXPECT_FALSE(CStringConverter(enc_code_page, 4).is_available());
}
