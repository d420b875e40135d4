/*
 * Checks the clean-up of pasted or imported text: spaces and line breaks, private-use characters,
 * control characters and newlines in styled text.
 */
#include "foundation/text/TidyText.h"

TEST(TidyText, CleansTextFromElsewhere)
{
    EXPECT_EQ(stringByTidyingSpace(L" hyphen-\nated  well-known\r\n text\n"), L"hyphenated well-known text");
    // A hyphen right before the break is removed and the word joined; with a space after it, the
    // hyphen stays.
    EXPECT_EQ(stringByTidyingSpace(L"broken-\n  line, kept- \nhyphen - alone"),
              L"brokenline, kept- hyphen - alone");
    EXPECT_EQ(stringByTidyingSpace(L" \n\t "), L"");
    EXPECT_EQ(stringByRemovingUnmapped(L"a\uE001\U000F0001\U0001F600"), L"a\U0001F600");
    EXPECT_EQ(stringByRemovingControls(L"X\x7fY\x7fZ\x01\x1b[0m\x85\u00e9\tb\rc\nd"),
              L"XYZ[0m\u00e9\tb\rc\nd");
    EXPECT_EQ(stringByRemovingControls(L"a\tb\rc\nd\x7f", true), L"a b c d");
    CStyledString text(L"a\r\nb\nc");
    changeNtoR(text);
    EXPECT_EQ(text.text(), L"a\rb\rc");
}
