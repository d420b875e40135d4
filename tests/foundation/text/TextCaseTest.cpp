#include "foundation/text/TextCase.h"
#include "foundation/text/CStyledString.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <gmock/gmock.h>

namespace {

using namespace Orvane;
using testing::ElementsAre;

TEST(TextCase, ChangesWordByWord)
{
    const std::wstring kept[] = {L"DNA", L"et al"};
    const struct {
        TextCases mode;
        const wchar_t *text, *expected;
    } cases[] = {
        {TextCases::Headline, L"the theory OF everything", L"The Theory of Everything"},
        {TextCases::Headline, L"what it is for: a guide to", L"What It Is For: A Guide To"},
        {TextCases::Headline, L"the DNA of x", L"The DNA of X"},
        {TextCases::Sentence, L"HELLO world. “NEW sentence” Dna", L"Hello world. “New sentence” dna"},
        {TextCases::Capitalized, L"don't 'tis a\u00a0b", L"Don't 'Tis A\u00a0b"},
        {TextCases::Upper, L"Straße et al. et alia", L"STRAßE et al. ET ALIA"},
        {TextCases::Lower, L"ΟΔΟΣ \U00010400", L"οδος \U00010428"},
        {TextCases::Toggled, L"aÉ1", L"Aé1"},
        {TextCases{8}, L"aB", L"aB"},
    };
    for (const auto& c : cases) {
        CStyledString text(c.text, {.face = Face::Bold});
        SetCase(text, c.mode, kept);
        EXPECT_EQ(text, CStyledString(c.expected, {.face = Face::Bold})) << text.text();
    }
}

TEST(TextCase, FoldsForMatching)
{
    EXPECT_EQ(FoldText(L"Müller Straße Łødz ﬁn Mu\u0308 中"), L"muller strasse lodz fin mu 中");
    EXPECT_TRUE(EqualsIgnoringCase(L"ÉCOLE", L"école"));
    EXPECT_FALSE(EqualsIgnoringCase(L"ecole", L"école"));
}

TEST(Words, LeadingStopWordsAreSkippedForSorting)
{
    const std::wstring list[] = {L"the", L"a", L"van", L"der"};
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"“The Cell”", L"Cell”"}, {L"van der Berg", L"Berg"}, {L"A-type stars", L"A-type stars"},
        {L"Theory", L"Theory"},    {L"The", L"The"},           {L"", L""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(WithoutLeadingStopWords(text, list), expected);
}

TEST(Collator, OrdersByLanguage)
{
    EXPECT_LT(CompareText(L"alpha", L"Zeta", true), 0);
    EXPECT_NE(CompareText(L"cell", L"Cell", true), 0);
    EXPECT_EQ(CompareText(L"e\u0301Ａ", L"ÉA", false), 0);
    EXPECT_LT(Collator("de").sortKey(L"Öl"), Collator("de").sortKey(L"Zink"));
    EXPECT_GT(Collator("sv").sortKey(L"Öl"), Collator("sv").sortKey(L"Zink"));
    EXPECT_LT(Collator({}, Collator::Case::Ignore, Collator::Digits::AsNumbers).compare("v9", "v10"), 0);
    EXPECT_LT(Collator().sortKey(std::wstring(2000, L'a') + L'a'),
              Collator().sortKey(std::wstring(2000, L'a') + L'b'));
}

// Sorting compares the starts of keys first, so they must be the starts of the whole keys. A text's key is
// the same from UTF-8.
TEST(Collator, StartsKeysAsTheWholeKeysDo)
{
    const Collator collator("en_US", Collator::Case::Ignore, Collator::Digits::AsNumbers);
    for (const std::wstring text : {L"", L"a", L"Vol. 12 and 9 of the Straße", L"été à l'ombre des ﬁlles",
                                    L"日本語の論文", L"e\u0301 \U0001F600 ǅemal"}) {
        const std::string whole = collator.sortKey(text);
        EXPECT_EQ(collator.sortKey(Common::ToUTF8(text)), whole);
        for (const std::size_t limit : {1, 2, 7, 16, 40, 200})
            EXPECT_EQ(collator.sortKeyStart(text, limit), whole.substr(0, limit)) << limit;
    }
}

TEST(TextPieces, CutsLinesAndFields)
{
    EXPECT_THAT(Common::SplitLines("a\r\n\rb\nc\r"), ElementsAre("a", "", "b", "c"));
    EXPECT_THAT(Common::NonEmptyLines(L" a \r\u3000\rb"), ElementsAre(L"a", L"b"));
    EXPECT_EQ(Common::Join(Common::Split(",a,", ','), "-"), "-a-");
    EXPECT_EQ(Common::CollapseSpaces(L" a \t\r b "), L"a b");
    EXPECT_EQ(Common::ReplaceAll("aXa", "a", "aa"), "aaXaa");
    EXPECT_EQ(Common::ParseInteger(L"-12"), -12);
    EXPECT_FALSE(Common::ParseInteger("12a"));
}

} // namespace
