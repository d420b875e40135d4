/*
 * Checks the ordered list of links and the link type that it holds. One list is carried through a
 * sequence of insertions, removals and updates, so each expectation depends on the contents left
 * by the steps before it. Addresses flattens the list to its address texts so that order and
 * repeats can be compared at once.
 */
#include "desktop/fulltext/rules/FullTextUrl.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::wstring> Addresses(const FullTextUrlList& list)
{
    std::vector<std::wstring> out;
    for (const FullTextUrl& link : list.links())
        out.push_back(link.m_strUrl);
    return out;
}

// Links are told apart by their address alone, exactly, and the list keeps the repeats that it is given.
TEST(FullTextUrlList, AddressesAloneTellLinksApartAndTheListKeepsItsRepeats)
{
    FullTextUrlList list;
    // The second argument puts the link at the head when true and at the tail when false, which
    // gives a, b, c, a.
    list.Insert({L"b", L"", false, false}, false);
    list.Insert({L"a", L"source", true, true}, true);
    list.Insert({L"c", L"", false, false}, false);
    list.Insert({L"a", L"other source", false, false}, false);
    EXPECT_EQ(Addresses(list), (std::vector<std::wstring>{L"a", L"b", L"c", L"a"}));
    EXPECT_TRUE(list.IsInList(L"a"));
    EXPECT_FALSE(list.IsInList(L"A")) << "exact";

    // Remove takes an address or a position, so the arguments are typed explicitly to pick the
    // overload.
    EXPECT_TRUE(list.Remove(std::wstring(L"a")));
    EXPECT_EQ(Addresses(list), (std::vector<std::wstring>{L"b", L"c", L"a"})) << "only the first";
    EXPECT_TRUE(list.IsInList(L"a")) << "its repeat stays";
    ASSERT_TRUE(list.Update(2, {L"d", L"", false, false}));
    EXPECT_FALSE(list.IsInList(L"a")) << "replaced";
    EXPECT_TRUE(list.IsInList(L"d"));
    EXPECT_FALSE(list.Update(3, {L"e", L"", false, false}));
    EXPECT_FALSE(list.IsInList(L"e"));
    EXPECT_FALSE(list.Remove(std::wstring(L"x")));
    EXPECT_TRUE(list.Remove(size_t(0)));
    EXPECT_FALSE(list.IsInList(L"b"));
    EXPECT_FALSE(list.Remove(size_t(2)));

    list.Insert({L"", L"", false, false}, false);
    EXPECT_FALSE(list.IsInList(L"")) << "an empty address is in no list";
    EXPECT_FALSE(list.Remove(std::wstring()));

    // The list is now c, d and the empty address. Filling out beforehand shows that a failed Get
    // clears it rather than leaving old values.
    FullTextUrl out{L"kept", L"source", true, true};
    EXPECT_FALSE(list.Get(list.size(), out));
    EXPECT_TRUE(out.m_strUrl.empty() && out.m_strSourceUrl.empty() && !out.m_bAbstract && !out.m_bLinkable)
        << "past the end, emptied";
    ASSERT_TRUE(list.Get(0, out));
    EXPECT_EQ(out.m_strUrl, L"c");

    const FullTextUrl reached(L"next", FullTextUrl(L"page", L"query", true, false));
    EXPECT_EQ(reached.m_strSourceUrl, L"query") << "a link reached from another keeps its source and flags";
    EXPECT_TRUE(reached.m_bAbstract);
    EXPECT_FALSE(reached.m_bLinkable);
}

} // namespace
