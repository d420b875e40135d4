/*
 * Checks how record keys are ordered, when two citations are equal, and what a warning citation
 * holds. The order decides which keys a std::set treats as one, so an absent timestamp matters
 * beyond sorting.
 */
#include "citation/Citation.h"
#include "citation/RecordKey.h"

#include <gtest/gtest.h>

#include <set>

using namespace WT;

TEST(RecordKey, OrdersByTextAndByTimestampOnlyWhenBothHaveOne)
{
    const RecordKey bare{"QM", "1", "5", ""}, older{"QM", "1", "5", "2018"}, newer{"QM", "1", "5", "2019"};
    // Neither key is less than the other, which a set takes as equal.
    EXPECT_FALSE(bare < newer);
    EXPECT_FALSE(newer < bare);
    EXPECT_TRUE(older < newer);
    EXPECT_FALSE(newer < older);
    // Identifiers are text, so "10" comes before "5".
    EXPECT_TRUE((RecordKey{"QM", "1", "10", ""}) < bare);
    // The library's id is compared before the record's, so "0" with record 9 precedes "1" with
    // record 5; the program's name comes before both.
    EXPECT_TRUE((RecordKey{"QM", "0", "9", ""}) < bare);
    EXPECT_TRUE((RecordKey{"Q", "9", "9", ""}) < bare);
    // A set keeps one of the keys that only an absent timestamp tells apart.
    EXPECT_EQ((std::set<RecordKey>{bare, newer}).size(), 1u);
    EXPECT_EQ((std::set<RecordKey>{older, newer}).size(), 2u);
}

TEST(Citation, EqualityLooksAtEveryStyleRun)
{
    const Citation plain{.Author = L"Li", .DisplayText = CStyledString(L"Li 2000")};
    Citation otherFont = plain;
    otherFont.DisplayText = CStyledString(L"Li 2000", {.font = FontName(L"Serif")});
    Citation twoRuns = plain;
    twoRuns.DisplayText = CStyledString(L"Li ") + CStyledString(L"2000", {.face = Face::Italic});
    EXPECT_TRUE(plain == Citation(plain));
    EXPECT_FALSE(plain == otherFont);
    EXPECT_FALSE(plain == twoRuns);
    // The texts are the same, so the inequalities above come from the style runs alone.
    EXPECT_EQ(otherFont.DisplayText.text(), twoRuns.DisplayText.text());
}

TEST(Citation, DamagedCitationNamesItsTextInAuthorAndYear)
{
    const Citation warning = MakeWarningCite(L"abc");
    EXPECT_EQ(warning.Author, L"??? DAMAGED CITATION ??? abc");
    EXPECT_EQ(warning.RecordXML,
              L"<record><dates><year>??? DAMAGED CITATION ??? abc</year></dates></record>");
    // The year stands in the record's XML, while the citation's own Year stays empty.
    EXPECT_TRUE(warning.Year.empty() && warning.RecNum.empty() && !warning.Hidden);
}
