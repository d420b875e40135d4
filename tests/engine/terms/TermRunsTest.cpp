/*
 * Checks that TermRuns merges runs of key and text pairs, each added in the order of its keys,
 * into one sequence with each key once, handed over in slices of a limited size.
 */
#include "engine/terms/TermRuns.h"

#include <gmock/gmock.h>

#include <string>

using Engine::TermRuns;
using testing::ElementsAre, testing::Each, testing::Le, testing::Pair;

TEST(TermRuns, MergeInTheOrderOfTheKeysWithTheEarliestTextOfEach)
{
    const std::string longKey(100'000, 'm'); // Longer than one read of a run.
    const std::vector<std::vector<std::array<std::string_view, 2>>> runs = {
        {{"a", "A1"}, {"c", "C1"}, {longKey, "M1"}},
        {{"a", "A2"}, {"b", "B2"}, {longKey, "M2"}, {"z", "Z2"}},
        {},
        {{"b", "B4"}, {"c", "C4"}, {"d", ""}},
    };
    TermRuns terms;
    for (const auto& run : runs)
        terms.add(run);

    // Six keys come out of the ten pairs put in. A slice of 1 parts neighbouring keys, 4 needs
    // more than one call, and 100 has room for all; the result must not depend on it.
    for (const std::size_t slice : {1, 4, 100}) {
        std::vector<std::pair<std::string, std::string>> merged;
        std::vector<std::size_t> sizes;
        terms.merge(slice, [&](TermRuns::Pairs some) {
            sizes.push_back(some.size());
            for (const auto& [key, text] : some)
                merged.emplace_back(key, text);
        });
        EXPECT_THAT(merged, ElementsAre(Pair("a", "A1"), Pair("b", "B2"), Pair("c", "C1"), Pair("d", ""),
                                        Pair(longKey, "M1"), Pair("z", "Z2")))
            << slice;
        EXPECT_THAT(sizes, Each(Le(slice)));
    }
}

TEST(TermRuns, MergeTheTextOfTheLowestRankBeforeTheEarliest)
{
    const std::vector<std::array<std::string_view, 2>> first = {{"a", "A1"}, {"b", "B1"}, {"c", "C1"}};
    const std::vector<std::array<std::string_view, 2>> second = {{"a", "A2"}, {"b", "B2"}, {"c", "C2"}};
    TermRuns terms;
    // Ranks go by position in the run. For "a" 4 beats 5, so the later run's A2 wins; for "b" 1
    // beats 2; for "c" both are 3, and the earlier run's C1 stays.
    terms.add(first, std::vector<std::uint32_t>{5, 1, 3});
    terms.add(second, std::vector<std::uint32_t>{4, 2, 3});
    std::vector<std::pair<std::string, std::string>> merged;
    terms.merge(2, [&](TermRuns::Pairs some) {
        for (const auto& [key, text] : some)
            merged.emplace_back(key, text);
    });
    EXPECT_THAT(merged, ElementsAre(Pair("a", "A2"), Pair("b", "B1"), Pair("c", "C1")));
}
