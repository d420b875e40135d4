/*
 * Tests how a SearchSpec is turned into a flat query and into stored XML, and how
 * StorableSearchSpec reads that XML back. Blank rows are dropped on the way out; on the way in,
 * the rows are arranged by their order numbers, and a text with a damaged part is refused as a
 * whole.
 */
#include "foundation/search/StorableSearchSpec.h"

#include <gtest/gtest.h>

namespace {

const SearchTerm kSmith(SearchOp::Or, Field::Author, L"Author", SearchOp::Contains, L"Smith");
const SearchTerm kUntitled(SearchOp::Or, Field::Title, L"Title", SearchOp::Is, L"");
const SearchTerm kEarly(SearchOp::Not, Field::Year, L"Year", SearchOp::Less, L"2001");

std::string stored(const SearchSpec& search)
{
    return StorableSearchSpec(search).make_storable_xml();
}

} // namespace

TEST(SearchSpec, NestsItsUsableRowsToTheLeft)
{
    // The two blank rows vanish, while the Title row stays although its value is empty. Each
    // operator joins its row to all that came before, so the Or of the first usable row is not
    // written.
    const SearchSpec search{{SearchTerm(), kSmith, kUntitled, SearchTerm(), kEarly}};
    EXPECT_EQ(search.flatten_query(),
              L"((('Author' CONTAINS [Smith]) OR ('Title' IS [])) NOT ('Year' IS LESS THAN [2001]))");
    EXPECT_EQ(SearchSpec{{SearchTerm()}}.make_xml_query(), "");
    EXPECT_EQ(stored({{SearchTerm()}}), "");
    // The ampersand in the references for "]" and "(" is escaped once more, but not in those for
    // ")" and "[". One backslash becomes four, and the control character a space.
    EXPECT_EQ(SearchSpec::encode(L"a]b(c)[&<>\\\x01"),
              LR"(a&amp;#093;b&amp;#040;c&#041;&#091;&amp;&lt;>\\\\ )");
}

TEST(StoredSearch, KeepsItsEstablishedForm)
{
    // The blank first row is not stored, and the second one takes order 1: the numbers count
    // stored rows only.
    SearchSpec search{.terms = {{}, {}}, .matchCase = true, .recNumOptional = true};
    search.terms[1].value = L"cell";
    EXPECT_EQ(
        stored(search),
        "<QMQuery><MatchCase>1</MatchCase><MatchWholeWords>0</MatchWholeWords><UseIndexes>0</UseIndexes>"
        "<RecNumOptional>1</RecNumOptional><FlatQuery>('Any Field' CONTAINS [cell])</FlatQuery>"
        R"(<StructuredQuery><terms><term order="1"><boolean opID="20000">AND</boolean>)"
        R"(<qualifier qualifierID="20005">Contains</qualifier><field OVSfldID="0">Any Field</field>)"
        "<text>cell</text></term></terms></StructuredQuery></QMQuery>");
}

TEST(StoredSearch, ComesBackUnchanged)
{
    // XML parsers turn a literal "\r" or "\r\n" into "\n", so these line ends come back only if
    // they are written in some escaped form.
    const SearchTerm awkward(SearchOp::And, Field::Custom1, L"R&D <'s ]]>\r\nline\rbreak", SearchOp::Is,
                             LR"( [a](b) \ \\ &amp; <λ😀> )"
                             L"\r\nline\rbreak");
    const SearchSpec search{
        .terms = {kSmith, awkward, kUntitled}, .matchWholeWords = true, .useIndexes = true};
    EXPECT_EQ(StorableSearchSpec::read(stored(search)), search);
}

TEST(StoredSearch, IsOrderedByItsNumbersAndRefusedWhenBroken)
{
    const QString text = QString::fromStdString(stored({{kSmith, kEarly}}));
    QString swapped = text;
    // The first replacement writes single quotes so that the second, which looks for double ones,
    // does not change it back.
    swapped.replace("order=\"1\"", "order='2'").replace("order=\"2\"", "order='1'");
    EXPECT_EQ(StorableSearchSpec::read(swapped.toStdString()), (SearchSpec{{kEarly, kSmith}}));

    // With two terms the orders must be exactly 1 and 2: 0 and 3 are out of range, and a second 1
    // is a duplicate.
    const std::pair<const char*, const char*> damages[] = {
        {"order=\"2\"", "order='0'"},
        {"order=\"2\"", "order='3'"},
        {"order=\"2\"", "order='1'"},
        {"UseIndexes", "Other"},
        {"opID", "other"},
        {"text>", "other>"},
        {"</QMQuery>", ""},
        {"terms>", "other>"},
    };
    for (const auto& [from, to] : damages)
        EXPECT_FALSE(StorableSearchSpec::read(QString(text).replace(from, to).toStdString())) << from << to;

    // The limit is inclusive: kMaxTerms rows are read back, one more is refused.
    SearchSpec many;
    many.terms.assign(StorableSearchSpec::kMaxTerms, kSmith);
    EXPECT_EQ(StorableSearchSpec::read(stored(many)), many);
    many.terms.push_back(kSmith);
    EXPECT_FALSE(StorableSearchSpec::read(stored(many)));
}
