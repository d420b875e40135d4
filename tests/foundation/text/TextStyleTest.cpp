#include "foundation/text/TextStyle.h"
#include "support/MemoryPeak.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <thread>

namespace {

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Records of many fonts, hostile or merely varied, held their names for as long as the program ran.
TEST(FontName, IsOneWhileAnythingHoldsItAndGoesWhenNothingDoes)
{
    const FontName symbol(L"Symbol");
    FontName copy = symbol;
    EXPECT_EQ(copy, FontName(L"Symbol"));
    EXPECT_NE(copy, FontName(L"Symbol 2"));
    EXPECT_TRUE(FontName(L"").empty());
    EXPECT_EQ(FontName(std::wstring(100, L'x')), FontName(std::wstring(FontName::kMaxLength, L'x')));
    const FontName moved = std::move(copy);
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.text(), L"Symbol");

    const std::size_t before = heapInUse();
    {
        std::vector<FontName> fonts;
        for (int number = 0; number < 100'000; ++number)
            fonts.emplace_back(L"A font of a record, number " + std::to_wstring(number));
        EXPECT_EQ(fonts[7], FontName(L"A font of a record, number 7"));
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_GT(heapInUse(), before + 10'000'000);
    }
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(heapInUse(), before + 100'000);
    EXPECT_EQ(FontName(L"Symbol"), symbol);
}

// Styled text is formatted on many threads at once, each taking up and letting go of the same few names.
TEST(FontName, IsTakenUpAndLetGoOnManyThreadsAtOnce)
{
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([thread] {
            for (int round = 0; round < 20'000; ++round) {
                const std::wstring text = L"Font " + std::to_wstring((round + thread) % 5);
                const FontName name(text);
                const FontName copy = name;
                EXPECT_EQ(copy.text(), text);
            }
        });
    }
}

} // namespace
