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
