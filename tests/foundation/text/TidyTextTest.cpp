#include "foundation/text/TidyText.h"

TEST(TidyText, EndsEveryLineInCR)
{
    CStyledString text(L"a\r\nb\nc");
    changeNtoR(text);
    EXPECT_EQ(text.text(), L"a\rb\rc");
}
