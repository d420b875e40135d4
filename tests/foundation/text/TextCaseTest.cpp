/*
 * Checks the text helpers that matching and sorting rest on: case changes, folding, stop words,
 * collation keys and the cutting of lines and fields. Most tests compare with expected values
 * written out here. The keys of the collator are also compared with keys that ICU makes for the
 * same locale and settings, over fixed and random texts, because they must agree byte for byte.
 */
#include "foundation/text/TextCase.h"
#include "foundation/text/CStyledString.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <gmock/gmock.h>

#include <unicode/ucol.h>

#include <memory>
#include <random>

namespace {

using namespace Orvane;
using testing::ElementsAre;

TEST(TextCase, ChangesWordByWord)
{
    // These words keep their case, matched as whole words and by exact case: DNA stays, Dna is
    // lowered, and et al is kept while et alia is not.
    const std::wstring kept[] = {L"DNA", L"et al"};
    // Headline case lowers small words such as of, except at the start, at the end and beside a
    // colon: in the second row For, A and To are all capitalized. Upper case leaves ß alone, and
    // lower case ends a Greek word with ς.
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
        // The text is bold throughout, so the comparison also fails if a change of case loses the
        // style.
        CStyledString text(c.text, {.face = Face::Bold});
        SetCase(text, c.mode, kept);
        EXPECT_EQ(text, CStyledString(c.expected, {.face = Face::Bold})) << text.text();
    }
}

TEST(TextCase, FoldsForMatching)
{
    // Folding drops accents, whether composed or typed as separate marks, and spells out ß and the
    // ligature ﬁ. The comparison below ignores case alone, so e and é still differ there.
    EXPECT_EQ(FoldText(L"Müller Straße Łødz ﬁn Mu\u0308 中"), L"muller strasse lodz fin mu 中");
    EXPECT_TRUE(EqualsIgnoringCase(L"ÉCOLE", L"école"));
    EXPECT_FALSE(EqualsIgnoringCase(L"ecole", L"école"));
}

TEST(Words, LeadingStopWordsAreSkippedForSorting)
{
    // Several stop words in a row are skipped, along with an opening quote before them. A word
    // joined by a hyphen, as in A-type, doesn't count, and a text that is nothing but a stop word
    // is kept so that it still has something to sort by.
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
    // By character code Z (0x5A) would come before a (0x61); the collator puts alpha first.
    EXPECT_LT(CompareText(L"alpha", L"Zeta", true), 0);
    EXPECT_NE(CompareText(L"cell", L"Cell", true), 0);
    EXPECT_EQ(CompareText(L"e\u0301Ａ", L"ÉA", false), 0);
    // German sorts Ö with O, before Z, while Swedish has it as a letter of its own after Z.
    EXPECT_LT(Collator("de").sortKey(L"Öl"), Collator("de").sortKey(L"Zink"));
    EXPECT_GT(Collator("sv").sortKey(L"Öl"), Collator("sv").sortKey(L"Zink"));
    EXPECT_LT(Collator({}, Collator::Case::Ignore, Collator::Digits::AsNumbers).compare("v9", "v10"), 0);
    // The two texts differ in their last character alone, the 2001st, so a key cut short would
    // make them equal.
    EXPECT_LT(Collator().sortKey(std::wstring(2000, L'a') + L'a'),
              Collator().sortKey(std::wstring(2000, L'a') + L'b'));
}

// Sorting compares the starts of keys first, so they must be the starts of the whole keys. A text's key is
// the same from UTF-8, and added after other bytes.
TEST(Collator, StartsKeysAsTheWholeKeysDo)
{
    const Collator collator("en_US", Collator::Case::Ignore, Collator::Digits::AsNumbers);
    for (const std::wstring text : {L"", L"a", L"Vol. 12 and 9 of the Straße", L"été à l'ombre des ﬁlles",
                                    L"日本語の論文", L"e\u0301 \U0001F600 ǅemal"}) {
        const std::string whole = collator.sortKey(text);
        EXPECT_EQ(collator.sortKey(Common::ToUTF8(text)), whole);
        std::string appended = "before";
        collator.appendSortKey(Common::ToUTF8(text), appended);
        EXPECT_EQ(appended, "before" + whole);
        // A limit past the end of the key asks for the whole key, since substr stops there too.
        for (const std::size_t limit : {1, 2, 7, 16, 40, 200})
            EXPECT_EQ(collator.sortKeyStart(text, limit), whole.substr(0, limit)) << limit;
    }
}

// ICU's own key, to which the collator's must be equal, made by ICU for every text.
std::string icuKeyOf(const char* locale, bool numeric, std::wstring_view text)
{
    // ICU calls do nothing once this holds a failure, so the one check after the last call covers
    // them all.
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open(locale, &error), ucol_close);
    // Secondary strength tells accents apart but not case, which is what Case::Ignore has to
    // match.
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &error);
    std::u16string units;
    // One unit to a character is enough up to U+FFFF, and the texts compared here go no higher. A
    // character beyond that would need a surrogate pair.
    for (const wchar_t c : text)
        units.push_back(static_cast<char16_t>(c));
    std::string key(4096, '\0');
    // The size returned is the size needed, even when the buffer is too small; hence the check
    // against the size of the key below.
    const int size =
        ucol_getSortKey(collator.get(), units.data(), static_cast<int>(units.size()),
                        reinterpret_cast<std::uint8_t*>(key.data()), static_cast<int>(key.size()));
    EXPECT_TRUE(U_SUCCESS(error) && size > 0 && size <= std::ssize(key));
    // ICU counts the zero byte that ends its key, and the collator's keys don't have it.
    key.resize(size - 1);
    return key;
}

// The collator keys most ASCII texts without ICU: the bytes must be ICU's, whatever the language, numbers and
// the characters beside them, and so must the starts of keys.
TEST(Collator, KeysTextsOfASCIIAsICUDoes)
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::wstring_view alphabet = L"abcxyzACHZ0123456789    .,;:-'\"()&/!?_\t\uFFFE";
    const std::wstring_view others = L"é\u030A\u0301åÖß日\u00A0";
    std::vector<std::wstring> texts = {L"",
                                       L"a",
                                       L"ch",
                                       L"aa",
                                       L"cote côte",
                                       L"v9 v10 v100",
                                       L"007 7 0",
                                       L"1042489 1042490 99999999999999999999",
                                       std::wstring(300, L'x'),
                                       L"a\u030A",
                                       L"Li\uFFFEWei\uFFFE",
                                       L"e\u0301",
                                       L"Stra\u00DFe 12"};
    for (int count = 0; count < 300; ++count) {
        std::wstring text(random() % 50, L' ');
        // About one character in 40 comes from the others, so a text of 20 has none of them
        // roughly 60 percent of the time. Texts with and without such characters are thus both
        // common.
        for (wchar_t& c : text)
            c = random() % 40 == 0 ? others[random() % others.size()] : alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    // Some of these languages have rules that plain ASCII can meet: Danish sorts aa as å, and
    // Czech has ch as a letter after h. Canadian French compares accents from the end of the text,
    // which cote côte touches.
    for (const char* locale : {"", "en_US", "sv_SE", "da", "cs_CZ", "fr_CA", "ja"}) {
        for (const bool numeric : {false, true}) {
            const Collator collator(locale, Collator::Case::Ignore,
                                    numeric ? Collator::Digits::AsNumbers : Collator::Digits::AsText);
            for (const std::wstring& text : texts) {
                const std::string expected = icuKeyOf(locale, numeric, text);
                // A mismatch ends the test at once, as one fault could otherwise be reported for
                // thousands of keys.
                ASSERT_EQ(collator.sortKey(text), expected) << locale << numeric << Common::ToUTF8(text);
                EXPECT_EQ(collator.sortKey(Common::ToUTF8(text)), expected);
                for (const std::size_t limit : {1, 3, 8, 40})
                    EXPECT_EQ(collator.sortKeyStart(text, limit), expected.substr(0, limit)) << limit;
            }
        }
    }
}

TEST(TextPieces, CutsLinesAndFields)
{
    // CR LF is one break, a CR alone is a break too, and a break at the very end starts no further
    // line.
    EXPECT_THAT(Common::SplitLines("a\r\n\rb\nc\r"), ElementsAre("a", "", "b", "c"));
    EXPECT_THAT(Common::NonEmptyLines(L" a \r\u3000\rb"), ElementsAre(L"a", L"b"));
    // Split keeps the empty fields at both ends: three fields, joined by two hyphens.
    EXPECT_EQ(Common::Join(Common::Split(",a,", ','), "-"), "-a-");
    EXPECT_EQ(Common::CollapseSpaces(L" a \t\r b "), L"a b");
    // Text put in is not searched again, or replacing a with aa would not end.
    EXPECT_EQ(Common::ReplaceAll("aXa", "a", "aa"), "aaXaa");
    EXPECT_EQ(Common::ParseInteger(L"-12"), -12);
    EXPECT_FALSE(Common::ParseInteger("12a"));
}

} // namespace
