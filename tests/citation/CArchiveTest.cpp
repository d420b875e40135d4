/*
 * Pins the bytes that CArchive stores for each kind of value, and checks that loading them gives
 * an equal value. Damaged bytes, and automation values of the wrong type or range, have to end in
 * a CArchiveException. Two helpers write the bytes as hex: one compares both directions, the other
 * only loads, for bytes that Store wouldn't give.
 */
#include "citation/automation/Dispatch.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace WT;

namespace {

template <class T>
void expectBytes(const T& value, const char* hex)
{
    const std::string bytes = CArchive::Store(value);
    EXPECT_EQ(QByteArray::fromStdString(bytes).toHex(' ').toStdString(), hex);
    EXPECT_TRUE(CArchive::Load<T>(bytes) == value) << hex;
}

// The spaces in `hex` only group the bytes for the reader, as fromHex skips what isn't a hex
// digit.
template <class T>
T loadHex(const char* hex)
{
    return CArchive::Load<T>(QByteArray::fromHex(hex).toStdString());
}

} // namespace

TEST(Archive, ValuesHaveTheBytesThatBothProgramsExpect)
{
    // Numbers have their low byte first, and a text's length counts UTF-8 bytes: one é is 2.
    expectBytes(std::wstring(L"é"), "02 00 00 00 c3 a9");
    expectBytes(std::vector{1, -1}, "02 00 00 00 01 00 00 00 ff ff ff ff");
    // A set is stored in its own order, so {5, 3} gives 3, then 5.
    expectBytes(std::set{5, 3}, "02 00 00 00 03 00 00 00 05 00 00 00");
    expectBytes(std::vector<std::wstring>{L"a"}, "01 00 01 00 00 00 61");
    expectBytes(CStyledString(L"ab"), "02 00 00 00 61 62 00 02 00 00 00");
    expectBytes(CStyledString(), "00 00 00 00 01 00 00");
    expectBytes(CStyledString(L"a", {.face = Face::Bold, .size = 12, .font = FontName(L"T")}),
                "01 00 00 00 61 01 01 00 01 00 00 00 01 00 0c 00 01 00 00 00 54 00");
    expectBytes(SearchSpec{L"a", SearchTarget::Figures}, "01 00 00 00 61 01 00 00 00 00 00 00 00");

    EXPECT_EQ(CArchive::Store(Citation()), std::string(52, '\0'));
    // The record number is stored as a number, so the letter of "12a" is lost on the way.
    EXPECT_EQ(CArchive::Load<Citation>(CArchive::Store(Citation{.RecNum = L"12a"})).RecNum, L"12");
    EXPECT_TRUE(CArchive::Store(HotKeys{{{65, 256}}}).starts_with(std::string("\x41\0\0\x01", 4)));
    // A list of strings has a count of two bytes, too small for 70,000. FF FF then says that four
    // more bytes hold it: 70 11 01 00 is 0x11170, which is 70,000.
    const std::vector<std::wstring> many(70'000);
    EXPECT_TRUE(CArchive::Store(many).starts_with(std::string("\xFF\xFF\x70\x11\x01\0", 6)));
    EXPECT_EQ(CArchive::Load<std::vector<std::wstring>>(CArchive::Store(many)).size(), many.size());
}

TEST(Archive, FormatResultComesBackWholeOrNotAtAll)
{
    const RecordKeys keys{{"QM", "x", "5", "1"}};
    FormatResult result{
        .citations = {{L"a", L"b", L"3", L"c", L"text", L"<record/>", {1, 2, 3, L"tip"}}},
        .sectionReferenceLists = {{2, {{L"entry\r", {0}}}}},
        .groupedReferenceList = {{{{0, L"Books\r", ReferenceHeadingAlignment::Centered}}, 1, {0}}},
        .librariesUsed = {L"Mine"},
        .libraryKeyMap = {{"x", {"Mine", {5}}}},
        .hasReferenceGroups = true,
        .referenceGroups = {{.heading = "Books", .records = {keys}}},
        .remappedReferenceKeys = {{keys, {}}}};
    const std::string bytes = CArchive::Store(result);
    EXPECT_TRUE(CArchive::Load<FormatResult>(bytes) == result);
    // Each shorter beginning of the archive is loaded, so the cut falls once at each byte, inside
    // counts and texts and between fields. A new field belongs in `result` above, or its cuts go
    // untested.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(CArchive::Load<FormatResult>(bytes.substr(0, size)), CArchiveException) << size;
}

TEST(Archive, TrustsNoCountAndNoType)
{
    EXPECT_THROW(loadHex<std::vector<Citation>>("ff ff ff ff 00"), CArchiveException);
    EXPECT_THROW(loadHex<std::wstring>("ff ff ff ff 61"), CArchiveException);
    EXPECT_THROW(loadHex<Figure>("00 00 00 00"), CArchiveException);
    // A bold run of one character for a text of two.
    EXPECT_TRUE(loadHex<CStyledString>("02000000 6162 01 0100 01000000 0100 0000 00000000 00") == L"ab");

    // Cut to 32 bits, 2^40 would be 0, a value that looks valid, so it has to throw instead.
    EXPECT_THROW(Automation::Unmarshal<int>(std::int64_t{1} << 40), CArchiveException);
    EXPECT_THROW(Automation::Unmarshal<Citation>(true), CArchiveException);
    EXPECT_THROW(Automation::Unmarshal<std::wstring>({}), CArchiveException);
}
