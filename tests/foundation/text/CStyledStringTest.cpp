/*
 * Builds styled strings from a shorthand in which capitals stand for bold, edits or cuts them, and
 * compares each with a second string built the same way. An edit that shifts the text but not its
 * runs therefore shows up as inequality.
 */
#include "foundation/text/CStyledString.h"

#include <gtest/gtest.h>

namespace {

const TextStyle kBold{.face = Face::Bold};

// Capitals are bold: "abCD" is two plain characters and two bold ones.
CStyledString styled(std::wstring_view text)
{
    CStyledString result;
    for (const wchar_t character : text)
        result.AddStyledText(std::wstring(1, std::towlower(character)),
                             std::iswupper(character) ? kBold : TextStyle{});
    return result;
}

TEST(StyledString, EditsKeepRunsInStep)
{
    // Inserted text takes the style of the character before it, or of the first one at position 0;
    // a replacement takes that of the first character replaced. Thus x at 4 in abcDEf follows D
    // and is bold, and {4, 99} is clipped to the end.
    const struct {
        int start, end;
        const wchar_t *text, *expected;
    } cases[] = {
        {3, 3, L"x", L"abcxDEf"},  {0, 0, L"x", L"xabcDEf"}, {4, 4, L"x", L"abcDXEf"},
        {3, 4, L"xy", L"abcXYEf"}, {2, 4, L"", L"abEf"},     {3, 5, L"", L"abcf"},
        {4, 99, L"x", L"abcDX"},   {0, 6, L"", L""},
    };
    for (const auto& c : cases) {
        CStyledString text = styled(L"abcDEf");
        text.Replace(c.start, c.end, c.text);
        EXPECT_EQ(text, styled(c.expected)) << c.expected;
    }
}

TEST(StyledString, PiecesKeepTheirStyles)
{
    const CStyledString text = styled(L"abcDE");
    EXPECT_EQ(text.Mid(1, 3), styled(L"bcD"));
    EXPECT_EQ(text.Right(2), styled(L"DE"));
    EXPECT_EQ(text.Left(9), text);
    EXPECT_TRUE(text.Mid(9, 1).empty());
    // DE and F are both bold and merge where they meet, which leaves the runs abc, DEF and g.
    EXPECT_EQ((text + styled(L"Fg")).runs().size(), 3u);
    for (const auto& [length, expected] : {std::pair{4, L"abcD"}, {3, L"abc"}, {0, L""}, {9, L"abcDE"}}) {
        CStyledString truncated = text;
        truncated.Truncate(length);
        EXPECT_EQ(truncated, styled(expected)) << length;
    }
}

TEST(StyledString, PiecesCutInTurnAreThoseOfMid)
{
    const CStyledString text = styled(L"abCDeFgh");
    CStyledPieces lines(text);
    // In turn, at and across the ends of runs, empty and past the end; then back to the start.
    const std::pair<int, int> pieces[] = {{0, 2}, {2, 2}, {2, 0}, {3, 3}, {4, 1},
                                          {6, 9}, {8, 1}, {9, 1}, {1, 5}};
    for (const auto& [start, count] : pieces)
        EXPECT_EQ(lines.Mid(start, count), text.Mid(start, count)) << start << " " << count;
    EXPECT_EQ(text.Mid(1, 5), styled(L"bCDeF"));
}

TEST(StyledString, RunsFromAFileAreMadeToFit)
{
    // A run's number is its length: -4 is dropped, 1 makes the a bold, and characters that no run
    // covers are plain.
    EXPECT_EQ(CStyledString::FromRuns(L"abc", {{-4, kBold}, {1, kBold}}), styled(L"Abc"));
    // After the first run two characters are left for the 1000, and none for the 5.
    EXPECT_EQ(CStyledString::FromRuns(L"abc", {{1, {}}, {1000, kBold}, {5, {}}}), styled(L"aBC"));
}

} // namespace
