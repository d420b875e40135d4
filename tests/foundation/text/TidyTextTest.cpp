#include "foundation/text/TidyText.h"

TEST(TidyText, CleansTextFromElsewhere)
{
    EXPECT_EQ(stringByTidyingSpace(L" hyphen-\nated  well-known\r\n text\n"), L"hyphenated well-known text");
    EXPECT_EQ(stringByTidyingSpace(L"broken-\n  line, kept- \nhyphen - alone"),
              L"brokenline, kept- hyphen - alone");
    EXPECT_EQ(stringByTidyingSpace(L" \n\t "), L"");
    EXPECT_EQ(stringByRemovingUnmapped(L"a\uE001\U000F0001\U0001F600"), L"a\U0001F600");
    CStyledString text(L"a\r\nb\nc");
    changeNtoR(text);
    EXPECT_EQ(text.text(), L"a\rb\rc");
}
