/*
 * Builds set-search XML by hand and checks what CStorableSetSearchSpec makes of it. The small
 * string helpers compose the documents, and a spec made from such a text gives a state, writes the
 * text back, flattens it into the terms of a CSetSearchQuery, or evaluates it over a library's
 * groups. The early tests need only text, while the evaluating ones first fill a TestLibrary,
 * since groups are named by the ids that it hands out. Two tests use very large expressions, to
 * bound the work and the memory that a spec may take.
 */
#include "foundation/search/StorableSearchSpec.h"
#include "gateway/Accessors.h"
#include "gateway/setsearch/CSetSearchSpec.h"
#include "services/IGroupsExtension.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

using namespace OVServices;
using testing::ElementsAre, testing::FieldsAre, testing::IsEmpty;
using State = CSetSearchSpec::State;

namespace {

std::string document(const std::string& sets)
{
    return "<set_search><sets>" + sets + "</sets></set_search>";
}

// Puts both arguments in as they are, so the element must be finished XML with its text already
// escaped.
std::string leaf(const std::string& id, const std::string& element)
{
    return "<set id=\"" + id + "\">" + element + "</set>";
}

// The id serves as the group's name too: group("a") gives <set id="a"><group>a</group></set>.
std::string group(const std::string& id)
{
    return leaf(id, "<group>" + id + "</group>");
}

// The operands are set ids separated by spaces, and their order counts: for "not", the second is
// taken away from the first.
std::string joint(const std::string& id, const std::string& operands, const std::string& type)
{
    return "<set id=\"" + id + "\" subset=\"" + operands + "\"><operator type=\"" + type + "\"/></set>";
}

} // namespace

TEST(SetSearch, FlatQuerySurvivesBeingStored)
{
    CSetSearchQuery query;
    query.add_term(SearchOp::And, "A");
    query.add_term(SearchOp::Or, "<B> & ü");
    query.add_term(SearchOp::Not, "A");
    // The first term becomes set 0, and each later one takes two ids, an even one for the operator
    // and the next for its group. So set 2 joins 0 and 3, set 4 joins 2 and 5, and no set has the
    // id 1. The last operator, 4, is the root.
    EXPECT_EQ(query.get_query(), document(leaf("0", "<group>A</group>") + joint("2", "0 3", "or") +
                                          leaf("3", "<group>&lt;B&gt; &amp; ü</group>") +
                                          joint("4", "2 5", "not") + leaf("5", "<group>A</group>")));

    // Parses the XML, writes it and parses that again, so that a loss in either reading or in the
    // writing shows in the terms below.
    const CStorableSetSearchSpec stored(CStorableSetSearchSpec(query.get_query()).make_xml_query());
    CSetSearchQuery again;
    ASSERT_TRUE(stored.make_query(again));
    EXPECT_TRUE(again.terms() == query.terms());
    std::vector<std::string> ids;
    ASSERT_TRUE(stored.get_dependencies(ids));
    // The names come unescaped, in the order of the terms, and a group that is used twice is
    // listed twice.
    EXPECT_THAT(ids, ElementsAre("A", "<B> & ü", "A"));
}

TEST(SetSearch, RefusesWhatIsNoExpression)
{
    // Each row breaks one rule. Unreadable covers broken XML, no sets at all, a set without an id,
    // an id used twice, an operator in capitals, and sets that name each other in a circle.
    // WrongOperands covers an operand that no set defines, and one, three or no operands where an
    // operator takes two.
    const std::pair<std::string, State> cases[] = {
        {"", State::Empty},
        {"<set_search>", State::Unreadable},
        {document(""), State::Unreadable},
        {document("<set><group>a</group></set>"), State::Unreadable},
        {document(group("a") + group("a")), State::Unreadable},
        {document(joint("r", "a b", "AND") + group("a") + group("b")), State::Unreadable},
        {document(joint("r", "a s", "or") + joint("s", "a r", "or") + group("a")), State::Unreadable},
        {document(group("a") + group("b")), State::SeveralRoots},
        {document(joint("r", "a b", "or") + group("a")), State::WrongOperands},
        {document(joint("r", "a", "or") + group("a")), State::WrongOperands},
        {document(joint("r", "s b a", "or") + joint("s", "a b", "and") + group("a") + group("b")),
         State::WrongOperands},
        {document(leaf("r", "<operator type=\"or\"/>")), State::WrongOperands},
    };
    for (const auto& [text, state] : cases) {
        const CStorableSetSearchSpec spec(text);
        EXPECT_EQ(spec.state(), state) << text;
        // A refused text isn't handed back: the spec writes an empty query, whatever it was made
        // from.
        EXPECT_EQ(spec.make_xml_query(), "");
    }
}

TEST(SetSearch, RefusesASetThatNamesThousandsOfOperands)
{
    // Each set names every set before it: a few megabytes that once took hours to look through.
    std::string sets = group("0"), before = "0";
    // Set k names k operands, so the document holds 1 + 2 + ... + 999 = 499,500 references.
    for (int k = 1; k < 1000; ++k) {
        sets += joint(std::to_string(k), before, "and");
        // Appended only after the set is built, so that no set names itself. Only set 2 ends up
        // with exactly two operands.
        before += ' ' + std::to_string(k);
    }
    EXPECT_FALSE(CStorableSetSearchSpec(document(sets)).ready());
}

TEST(SetSearch, IsFlattenedOnlyWhenTheMeaningStays)
{
    const std::string inner = group("a") + joint("s", "b c", "and") + group("b") + group("c");
    CSetSearchQuery query;
    // Terms are read from left to right, so a NOT (b AND c) has no chain: "a, not b, and c" would
    // mean (a NOT b) AND c.
    EXPECT_FALSE(CStorableSetSearchSpec(document(joint("r", "a s", "not") + inner)).make_query(query));
    // A refusal leaves no terms behind, which also lets the next call use the same query.
    EXPECT_THAT(query.terms(), IsEmpty());
    // The operands of OR can change places, so the nested set goes first and a OR (b AND c)
    // becomes (b AND c) OR a.
    EXPECT_TRUE(CStorableSetSearchSpec(document(joint("r", "a s", "or") + inner)).make_query(query));
    EXPECT_THAT(query.terms(), ElementsAre(FieldsAre(SearchOp::And, "b"), FieldsAre(SearchOp::And, "c"),
                                           FieldsAre(SearchOp::Or, "a")));

    CSetSearchQuery alone; // A chain of one group, which its dialog shows.
    EXPECT_TRUE(CStorableSetSearchSpec(document(group("a"))).make_query(alone));
    // The first term has nothing before it to be joined to, yet still carries And.
    EXPECT_THAT(alone.terms(), ElementsAre(FieldsAre(SearchOp::And, "a")));
}

TEST(SetSearch, IsEvaluatedOverGroupsSetsAndSearches)
{
    TestLibrary library;
    const RecordId mice = library.add({{Field::Title, L"Mice & men"}});
    const RecordId rats = library.add({{Field::Title, L"Rats"}});
    const RecordId cats = library.add({{Field::Title, L"Cats"}});
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> a, b;
    ASSERT_EQ(library->GetGroups(groups), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("A", GroupType::Plain, ListOf({mice, rats}).get(), a), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("B", GroupType::Plain, ListOf({rats, cats}).get(), b), Status::Ok);
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*groups, {"both", "Both", {a->GetID(), b->GetID()}}),
              Status::Ok);
    // Only "Mice & men" contains "e & m". The ampersand also has to survive the search being
    // stored as XML within the set's XML.
    SearchSpec search;
    search.terms.emplace_back(SearchOp::And, Field::Title, L"Title", SearchOp::Contains, L"e & m");

    const std::string groupB = "<group>" + b->GetID() + "</group>";
    // Group A holds mice and rats, so A NOT B leaves mice, and A NOT the search leaves rats. An
    // operand that can't be found makes the whole result nullopt: A OR a missing group isn't just
    // A.
    const struct {
        std::string type, right;
        std::optional<std::vector<RecordId>> found;
    } cases[] = {
        {"and", groupB, std::vector{rats}},
        {"or", groupB, std::vector{mice, rats, cats}},
        {"not", groupB, std::vector{mice}},
        {"or", "<groupset>both</groupset>", std::vector{mice, rats, cats}},
        {"not", StorableSearchSpec(search).make_storable_xml(L"search"), std::vector{rats}},
        {"or", "<group>gone</group>", std::nullopt},
        {"or", "<saved>/a/search.qmq</saved>", std::nullopt},
    };
    for (const auto& [type, right, found] : cases) {
        const std::string text = document(joint("r", "a b", type) +
                                          leaf("a", "<group>" + a->GetID() + "</group>") + leaf("b", right));
        const CStorableSetSearchSpec spec(text);
        // Holds for the rows without a result too: a missing group is noticed when the spec is
        // evaluated, not when it is read.
        EXPECT_EQ(spec.make_xml_query(), text);
        const auto records = spec.evaluate(*library);
        // Compares the ids in order, and a record that both operands hold, such as rats, must come
        // once.
        EXPECT_EQ(records ? std::optional(IdsOf(*records)) : std::nullopt, found) << text;
    }
}

TEST(SetSearch, HoldsFewListsWhileItEvaluatesADeepOrSharedExpression)
{
    TestLibrary library;
    const std::vector<QMRecord> records(20000, MakeRecord({{Field::Title, L"Mice"}}));
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> all, one;
    ASSERT_EQ(library->GetGroups(groups), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("All", GroupType::Plain, library.addAll(records).get(), all), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("One", GroupType::Plain, ListOf({IdsOf(*all).front()}).get(), one),
              Status::Ok);
    const auto member = [&](const std::string& id) {
        return leaf(id, "<group>" + all->GetID() + "</group>");
    };
    const auto name = [](char letter, int level) { return letter + std::to_string(level); };

    // Each level ORs a group with the levels below it, or two nodes use both nodes of the level below; the
    // deeper operand, which goes first, is the right one of the NOT.
    std::string deep = member("o999"), lattice = member("a0") + member("b0");
    // Set o0 is the root: it joins g0 and o1, which joins g1 and o2, down to the leaf o999.
    for (int level = 0; level < 999; ++level)
        deep += joint(name('o', level), name('g', level) + ' ' + name('o', level + 1), "or") +
                member(name('g', level));
    // Both sets of a level use both of the level below, so evaluating a set anew for each use
    // would double the work at each level, about 2^997 times in all.
    for (int level = 1; level < 998; ++level) {
        const std::string below = name('a', level - 1) + ' ' + name('b', level - 1);
        lattice += joint(name('a', level), below, "and") + joint(name('b', level), below, "or");
    }
    // Every set of the lattice holds all the records, whether by AND or OR, so taking them from
    // the one record of "One" leaves nothing: the 0 expected below.
    lattice += joint("top", "one both", "not") + leaf("one", "<group>" + one->GetID() + "</group>") +
               joint("both", "a997 b997", "and");

    // ru_maxrss is the highest use so far and never falls; Linux gives it in kilobytes.
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    for (const auto& [text, found] : {std::pair{lattice, std::size_t(0)}, std::pair{deep, records.size()}}) {
        const CStorableSetSearchSpec spec(document(text));
        // Measured after the spec is built, so that parsing the long text doesn't count as
        // evaluation.
        const long before = peakKilobytes();
        const auto result = spec.evaluate(*library);
        ASSERT_TRUE(result);
        EXPECT_EQ(IdsOf(*result).size(), found);
        // The process's peak, so each must stay small for the next to tell; a list of each level would be a
        // gigabyte in either.
        EXPECT_LT(peakKilobytes() - before, 50'000);
    }
}
