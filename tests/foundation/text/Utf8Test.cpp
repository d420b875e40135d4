#include "foundation/text/Utf8.h"

// Long runs of ASCII are skipped a word at a time, so a fault sits before, inside and after such a run.
TEST(Utf8, FindsAnInvalidSequenceWhereverItSits)
{
    const std::string ascii(19, 'a');
    const struct {
        std::string_view inserted;
        bool valid;
    } cases[] = {
        {"", true},      {"\xC3\xA9", true},      {"\xF0\x9F\x98\x80", true}, {"\xC3", false},
        {"\xA9", false}, {"\xED\xA0\x80", false}, {"\xC0\xAF", false},        {"\xFF", false},
    };
    for (const auto& [inserted, valid] : cases) {
        for (std::size_t at = 0; at <= ascii.size(); ++at) {
            const std::string text = ascii.substr(0, at) + std::string(inserted) + ascii.substr(at);
            EXPECT_EQ(Common::IsValidUTF8(text), valid) << at << ' ' << text;
        }
    }
}

TEST(Utf8, StartsEndBetweenCharacters)
{
    const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a, é, 😀, z
    const std::size_t ends[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 8};
    for (std::size_t size = 0; size < std::size(ends); ++size)
        EXPECT_EQ(Common::StartOfUTF8(text, size), text.substr(0, ends[size])) << size;
}

// Runs of ASCII are copied eight characters at a time, so each character sits before, inside and after such a
// run; what is no character becomes U+FFFD both ways.
TEST(Utf8, ConvertsEachCharacterWhereverItSits)
{
    const std::wstring ascii(19, L'a');
    const struct {
        std::wstring wide;
        std::string_view utf8;
        std::wstring_view back;
    } cases[] = {
        {L"", "", L""},
        {L"\u00E9", "\xC3\xA9", L"\u00E9"},
        {L"\U0001F600", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {L"\u20AC\u00E9", "\xE2\x82\xAC\xC3\xA9", L"\u20AC\u00E9"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD", L"\uFFFD"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD", L"\uFFFD"},
    };
    for (const auto& [wide, utf8, back] : cases) {
        for (std::size_t at = 0; at <= ascii.size(); ++at) {
            const std::string narrow(at, 'a');
            const std::string text = narrow + std::string(utf8) + std::string(ascii.size() - at, 'a');
            EXPECT_EQ(Common::ToUTF8(ascii.substr(0, at) + wide + ascii.substr(at)), text) << at;
            EXPECT_EQ(Common::UTF8ToWide(text), ascii.substr(0, at) + std::wstring(back) + ascii.substr(at))
                << at;
        }
    }
    // Text of four bytes to a character takes four times the room of its characters.
    const std::wstring faces(41, L'\U0001F600');
    std::string encoded;
    for (std::size_t index = 0; index < faces.size(); ++index)
        encoded += "\xF0\x9F\x98\x80";
    EXPECT_EQ(Common::ToUTF8(faces), encoded);
    EXPECT_EQ(Common::UTF8ToWide(encoded), faces);
    EXPECT_EQ(Common::UTF8ToWide("a\xC3z\xFF"), L"a\uFFFDz\uFFFD");
}
