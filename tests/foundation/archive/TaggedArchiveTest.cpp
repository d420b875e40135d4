/*
 * Stores a small record in a tagged archive, reads it back and checks that damaged bytes are
 * refused. The header comes before the block, in writing as in reading, and the block holds the
 * members under the tags given by the TPersist specialisation. Bytes spelled out as hex digits pin
 * down the format itself, which a round trip alone could not do.
 */
#include "foundation/archive/TPersist.h"

#include <gtest/gtest.h>

namespace {

struct Sample {
    int number = 0;
    // Not empty, so a stored empty name that failed to load would show.
    std::wstring name = L"default";
    CStyledString text;
    bool operator==(const Sample&) const = default;
};

} // namespace

template <>
struct Orvane::TPersist<Sample> : TPersistRecord<Sample> {
    static void members(auto& member, auto& sample)
    {
        // Tag 64 is 0x40, which the hex digits below show as 4000 or 0040, depending on the byte
        // order.
        member(64, sample.number);
        member(32, sample.name);
        member(65, sample.text);
    }
};

namespace {

using namespace Orvane;

std::string stored(const Sample& sample)
{
    CTaggedArchive archive;
    archive.WriteHeader({'KIND', 'VERS'});
    StoreBlock(archive, 0x1000, sample);
    return archive.bytes();
}

Sample loaded(const std::string& bytes)
{
    CTaggedArchive archive(bytes);
    EXPECT_EQ(archive.ReadHeader().kind, 'KIND');
    Sample sample;
    LoadBlock(archive, sample);
    return sample;
}

// fromHex skips the spaces, so they merely group the digits.
std::string hex(const std::string& digits)
{
    return QByteArray::fromHex(QByteArray::fromStdString(digits)).toStdString();
}

const std::string kHeader = "0008 FF00 0000 1000 4B494E44 56455253";

TEST(TaggedArchive, ReadsBothByteOrdersAndSkipsTheUnknown)
{
    const std::string cases[] = {
        kHeader + "0010 0100 1C000000  4000 0300 03000000  2000 0200 0C000000 4100 6200",
        "0008 00FF 0000 0014 4B494E44 56455253 00000000  1000 0001 00000028  0063 0002 0000000A 0058 FBFB"
        "0040 0003 00000003  0020 0002 0000000C 0041 0062",
    };
    for (const std::string& digits : cases)
        EXPECT_EQ(loaded(hex(digits)), (Sample{3, L"Ab"}));
    // Leaves out the first 24 bytes, which include the block's own length, and compares the 20
    // bytes of the two members: 24 + 20 = 44, the size of the case.
    EXPECT_EQ(stored({3, L"Ab"}).substr(24, 20), hex(cases[0]).substr(24));
}

TEST(TaggedArchive, KeepsEveryCharacterAndStyle)
{
    // Where wchar_t has 32 bits, the emoji is one character but two UTF-16 units, so later styles
    // would shift if the two counts were mixed up.
    const Sample sample{-1, L"",
                        CStyledString(L"😀a") + CStyledString(L"😀", {.face = Face::Bold, .size = 9}) +
                            CStyledString(L"b", {.characterSet = 2, .font = FontName(L"Symbol")}) +
                            CStyledString(L"c", {.characterSet = 161, .font = FontName(L"Helvetica")})};
    EXPECT_EQ(loaded(stored(sample)), sample);
}

TEST(TaggedArchive, RefusesDamage)
{
    const std::string cases[] = {
        "0007 FF00 0000 1000 4B494E44 56455253 0010 0100 08000000",
        "0008 0000 0000 1000 4B494E44 56455253 0010 0100 08000000",
        kHeader + "0010 0100 10000000  6300 0100 00000000",
        kHeader + "0010 0100 10000000  2000 0200 FFFFFFFF",
        // A run that starts past the end of its text.
        kHeader + "0010 0100 34000000  4100 0100 2C000000  2000 0200 0A000000 4100 FBFB"
                  "2100 0100 18000000  2200 0100 10000000  2300 0300 09000000",
    };
    for (const std::string& digits : cases)
        EXPECT_THROW(loaded(hex(digits)), CTaggedArchiveException) << digits;

    const std::string whole = stored({1, L"name", {L"text", {.face = Face::Bold}}});
    // Every shorter beginning must throw, even the empty one; the full size is left out because it
    // is valid.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(loaded(whole.substr(0, size)), CTaggedArchiveException) << size;
}

} // namespace
