#include "engine/format/SortKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// Keys that share long beginnings and often whole, with bytes above 0x7F, which order as unsigned.
std::string keyOf(std::mt19937& random)
{
    std::string key(static_cast<std::size_t>(random() % 9), '\xE4');
    key += "Smith\x01Jane\x01" + std::to_string(1990 + random() % 40);
    key.append(static_cast<std::size_t>(random() % 90), static_cast<char>('a' + random() % 3));
    return key;
}

TEST(SortKeys, OrderTheWorksAsTheirKeysDoAndTiesAsTheyCame)
{
    // The largest list's keys take several runs, which are set aside and merged.
    for (const std::size_t count : {0, 1, 7, 250'000}) {
        std::mt19937 random(static_cast<unsigned>(count));
        std::vector<std::string> keys(count);
        for (std::string& key : keys)
            key = keyOf(random);
        // Given out of order, as the works are read where their records lie.
        std::vector<int> given(count);
        std::iota(given.begin(), given.end(), 0);
        std::ranges::shuffle(given, random);
        Engine::SortKeys sortKeys(count);
        for (const int index : given)
            sortKeys.set(index, keys[index]);

        std::vector<int> expected(count);
        std::iota(expected.begin(), expected.end(), 0);
        std::ranges::sort(expected, {},
                          [&](int index) { return std::pair(std::string_view(keys[index]), index); });
        EXPECT_EQ(sortKeys.order(), expected) << count;
    }
}

} // namespace
