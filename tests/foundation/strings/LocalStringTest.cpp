/*
 * Fills patterns with a text that itself holds %2 and %@, and checks that filled-in text is not
 * read again for placeholders.
 */
#include "foundation/strings/LocalString.h"

#include <gtest/gtest.h>

TEST(LocalString, FillsPlaceholdersInOnePass)
{
    const struct {
        const char* pattern;
        const wchar_t* filled;
    } cases[] = {
        {"%1 has %2", L"a%2%@ has 7"},     {"%2$ld for %1$@", L"7 for a%2%@"}, {"%@: %lld%%", L"a%2%@: 7%"},
        {"%s %d %d %3", L"a%2%@ 7 %d %3"}, {"100% of %", L"100% of %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wLocalString(c.pattern, "a%2%@", 7), c.filled);
}
