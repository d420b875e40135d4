/*
 * Checks the term lists of a library, from gathering terms out of records to editing, ordering,
 * importing and completing them. Each test works on a library of its own, mostly through the
 * service interfaces, and reads a list back by index. Terms that differ in letter case alone are
 * one term, and which spelling is kept depends on the order in which they arrive. Many tests
 * reopen the library and read again, since what a list shows while it is open has to match what
 * the file holds.
 */
#include "engine/store/Transaction.h"
#include "foundation/text/Collator.h"
#include "foundation/text/ServiceText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IAutoCompleteParser.h"
#include "services/IDatabaseExtension.h"
#include "services/ITermLists.h"
#include "services/ITransformService.h"
#include "support/HeldPool.h"
#include "support/MemoryPeak.h"
#include "support/engine/ScriptedProgress.h"
#include "support/engine/TestLibrary.h"

#include <QThreadPool>

#include <gmock/gmock.h>

#include <numeric>

using namespace Quillmark;
using testing::ElementsAre, testing::IsEmpty;

namespace {

class Terms : public testing::Test {
protected:
    // Asked of the database at each call and not held, so that a test which reopens the library
    // goes on with the lists of the database then open.
    CBasePtr<ITermLists> lists() { return GetTermLists(library.database().get()); }
    CBasePtr<ITermList> list(std::string_view name) { return lists()->GetListByName(name); }

    // The texts in the list's own order: a position in the result is the index that DeleteTerms,
    // GetTerm and GetLongestTerms use.
    std::vector<std::string> texts(std::string_view name)
    {
        std::vector<std::string> all;
        for (int i = 0; i < list(name)->GetTermCount(); ++i)
            all.push_back(list(name)->GetTerm(i).text);
        return all;
    }

    // Stores a record and has its terms gathered, which the last argument asks for; library.add
    // leaves the lists as they are. The type matters too: the secondary title of a journal article
    // is a journal, that of a book section is not.
    void enter(FieldTexts fields, RefType type = RefType::JournalArticle)
    {
        StoreXML(*library, {}, MakeRecord(fields, type), true);
    }

    // Returns how many terms the list took. Those it has already or refuses lower the count but
    // not the status, so a test must compare the count to notice them.
    int add(std::string_view name, const std::vector<Term>& terms)
    {
        int added = 0;
        EXPECT_EQ(list(name)->AddTerms(terms, added), Status::Ok);
        return added;
    }

    // A new parser for each call, attached to whichever list the field is linked to at that
    // moment. For a field without a list the parser has none either.
    CBasePtr<IAutoCompleteParser> parserFor(Field field)
    {
        const auto parser = CreateAutoCompleteParser();
        parser->AttachTermList(lists()->GetListForField(field), field);
        return parser;
    }

    TestLibrary library;
};

} // namespace

TEST_F(Terms, FollowWhatChangeTextAndChangeFieldsWrite)
{
    // Storing the record this way gathers nothing, so the terms found below must come from the two
    // changes.
    const RecordId id = library.add({{Field::Author, L"Kowalska, Z.\rNowak, A."}, {Field::Notes, L"mice"}});
    const auto extension = GetDatabaseExtension();
    std::int64_t replaced = 0;
    ASSERT_EQ(extension->ReplaceFieldText(*ListOf({id}), Field::Author,
                                          {false, false, false, "Kowalska", ToServiceText(L"Kowalczyk")},
                                          nullptr, replaced),
              Status::Ok);
    int changed = 0;
    ASSERT_EQ(
        extension->MoveField(*ListOf({id}),
                             {Field::Notes, Field::Keywords, IDatabaseExtension::FieldMove::Place::Replace},
                             nullptr, changed),
        Status::Ok);
    // The whole changed field is gathered, not just the name that was replaced: "Nowak, A." was
    // not touched and is entered as well.
    EXPECT_THAT(texts("Authors"), ElementsAre("Kowalczyk, Z.", "Nowak, A."));
    EXPECT_THAT(texts("Keywords"), ElementsAre("mice"));
}

// A change of many records stored aside, its terms made on other threads a slice at a time: the first
// record's spelling is the list's.
TEST_F(Terms, OfAChangeOfManyComeInTheOrderOfTheRecords)
{
    constexpr int kRecords = 10'000;
    std::vector<QMRecord> records;
    for (int r = 0; r < kRecords; ++r) {
        // The first record brings "Mice" and "term 0", the last only another spelling of "mice",
        // and the 9,998 between them one term each: 10,000 terms in all, as many as there are
        // records.
        const std::wstring notes = r == 0              ? L"Mice\rterm 0"
                                   : r == kRecords - 1 ? L"MICE"
                                                       : L"term " + std::to_wstring(r);
        records.push_back(MakeRecord({{Field::Notes, notes}}));
    }
    const auto added = library.addAll(records);
    int changed = 0;
    ASSERT_EQ(GetDatabaseExtension()->MoveField(
                  *added, {Field::Notes, Field::Keywords, IDatabaseExtension::FieldMove::Place::Replace},
                  nullptr, changed),
              Status::Ok);
    EXPECT_EQ(changed, kRecords);
    // Nothing here waits for the terms: a list asked straight after the change must already count
    // them all.
    const auto keywords = list("Keywords");
    EXPECT_EQ(keywords->GetTermCount(), kRecords);
    EXPECT_EQ(keywords->GetTerm(keywords->FindTerm("mice").value_or(-1)).text, "Mice");
}

// The journals of a change of many records stored aside are entered as the change stores them, each once:
// one that the list knows by another spelling of its name is not entered again.
TEST_F(Terms, JournalsOfAChangeOfManyAreEnteredOnceEach)
{
    add("Journals", {{"Journal of Biological Chemistry", {"", "J. Biol. Chem.", ""}}});
    std::vector<QMRecord> records;
    // Half the records hold the known journal in lower case and half hold "Nature", so 1,500
    // records bring one new journal.
    for (int r = 0; r < 1500; ++r)
        records.push_back(
            MakeRecord({{Field::Notes, r % 2 == 0 ? L"journal of biological chemistry" : L"Nature"}},
                       RefType::JournalArticle));
    const auto added = library.addAll(records);
    int changed = 0;
    ASSERT_EQ(GetDatabaseExtension()->MoveField(
                  *added,
                  {Field::Notes, Field::SecondaryTitle, IDatabaseExtension::FieldMove::Place::Replace},
                  nullptr, changed),
              Status::Ok);
    EXPECT_EQ(changed, 1500);
    EXPECT_THAT(texts("Journals"), ElementsAre("Journal of Biological Chemistry", "Nature"));
    // The journal is still found by its abbreviation, so the entry kept is the old one with its
    // abbreviations, not a new one made from the name.
    EXPECT_EQ(list("Journals")->FindJournal("J. Biol. Chem.").value_or(Term{}).text,
              "Journal of Biological Chemistry");
}

// Until a change of many stored aside is stored, the file lacks the terms that it brings: meanwhile no term
// of the list is marked new, and once it is stored, those that the list lacks are again.
TEST_F(Terms, AreNotMarkedNewWhileAChangeThatMayBringThemIsStored)
{
    std::vector<QMRecord> records;
    for (int r = 0; r < 1500; ++r)
        records.push_back(MakeRecord({{Field::Notes, L"term " + std::to_wstring(r)}}));
    const auto added = library.addAll(records);
    // Gives one letter for each term of the text, 'N' if it is marked new. "term 7" is among the
    // terms that the change brings, "unheard" is not.
    const auto marks = [&] {
        IAutoCompleteParser::ParseResult result;
        EXPECT_EQ(parserFor(Field::Keywords)->Parse("term 7\runheard", IAutoCompleteParser::kNoCaret, result),
                  Status::Ok);
        std::string marks;
        for (const auto& term : result.terms)
            marks += term.isNew ? 'N' : '-';
        return marks;
    };
    EXPECT_EQ(marks(), "NN");
    // With the threads of the pool held, the change cannot be finished in the background, which
    // keeps the state between its start and its end open for as long as the test needs.
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    int changed = 0;
    ASSERT_EQ(GetDatabaseExtension()->MoveField(
                  *added, {Field::Notes, Field::Keywords, IDatabaseExtension::FieldMove::Place::Replace},
                  nullptr, changed),
              Status::Ok);
    // Neither is marked, not even "unheard": whether the change brings it is not yet known.
    EXPECT_EQ(marks(), "--");
    pool.reset();
    // The full count shows that the change is stored, so from here on "unheard" has to be marked
    // again.
    EXPECT_EQ(list("Keywords")->GetTermCount(), 1500);
    EXPECT_EQ(marks(), "-N");
}

TEST_F(Terms, AreCollectedFromLinkedFieldsWhenAsked)
{
    library.add({{Field::Author, L"Unasked, U."}});
    // Spaces around a name and empty lines are dropped. Names are not split at a semicolon, so
    // "Li; Bo" is one author, while keywords are split at a semicolon and a backslash but not at a
    // comma.
    enter({{Field::Author, L"Zola, É.\r Ångström, A. \r\r"},
           {Field::SecondaryAuthor, L"Li; Bo"},
           {Field::Keywords, L"mice; DNA\\rats, wild"},
           {Field::SecondaryTitle, L"Nature"}});
    // The author is there already but for letter case, and the first spelling stays. The title of
    // the book is no journal, so it is not gathered.
    enter({{Field::Author, L"ZOLA, é."}, {Field::SecondaryTitle, L"A Book"}}, RefType::BookSection);
    // Records added many at a time do have their terms gathered: "dna" meets "DNA", and "imported"
    // is new.
    library.addAll(std::vector{MakeRecord({{Field::Keywords, L"dna\rimported"}})});
    // Opened for reading only: the lists can still be read, but adding a term is refused with a
    // status of its own.
    library.reopen(true);

    EXPECT_THAT(texts("Authors"), ElementsAre("Ångström, A.", "Li; Bo", "Zola, É."));
    EXPECT_THAT(texts("Keywords"), ElementsAre("DNA", "imported", "mice", "rats, wild"));
    EXPECT_THAT(texts("Journals"), ElementsAre("Nature"));
    int added = 0;
    EXPECT_EQ(list("Authors")->AddTerms(std::vector<Term>{{"New"}}, added), Status::DatabaseReadOnly);
}

TEST_F(Terms, OfAFailedImportAreNeitherKeptNorRemembered)
{
    const std::string record = "<record><keywords><keyword>mice</keyword></keywords></record>";
    CBasePtr<OVServices::IRecordList> imported;
    // The first record is well formed and its keyword can be read before the broken tag ends the
    // import.
    EXPECT_NE(library->ImportRecords("<records>" + record + "<broken", nullptr, imported), Status::Ok);
    EXPECT_THAT(texts("Keywords"), IsEmpty());
    // The same keyword must be entered now. Had the failed import left it noted as already
    // entered, this one would bring nothing.
    EXPECT_EQ(library->ImportRecords(record, nullptr, imported), Status::Ok);
    EXPECT_THAT(texts("Keywords"), ElementsAre("mice"));
}

TEST_F(Terms, OfAnImportLargerThanOneBatchKeepTheirFirstSpelling)
{
    // In the list before the import, so the "BETA" of the first record must not replace it.
    add("Keywords", {{"beta"}});
    // A list after it holds terms, so that the far more that it gathers than it holds go after those.
    CBasePtr<ITermList> later;
    ASSERT_EQ(lists()->CreateList("Later", false, later), Status::Ok);
    add("Later", {{"omega"}});
    const auto keywords = list("Keywords");
    // Far more than are gathered before they are entered, so that spellings meet in memory and in the table,
    // and in several runs, some sorted at once.
    constexpr int kRecords = 80, kEach = 10'000;
    // Spellings of one term lie in records far apart: "Alpha" in the first and "ALPHA" in the
    // last, "gamma" in record 10 and "Gamma" in record 12.
    const std::map<int, std::wstring> extra = {
        {0, L"Alpha\rBETA"}, {10, L"gamma"}, {12, L"Gamma\rdelta"}, {kRecords - 1, L"ALPHA\rDelta"}};
    std::vector<QMRecord> records;
    // The numbers run on from record to record, 0 to 799,999, so no term repeats. Each ends in a
    // line break, which lets the extra spellings follow as terms of their own; where there are
    // none, the empty rest is not a term.
    for (int r = 0; r < kRecords; ++r) {
        std::wstring keywords;
        for (int i = 0; i < kEach; ++i)
            keywords += L"term " + std::to_wstring(r * kEach + i) + L'\r';
        records.push_back(
            MakeRecord({{Field::Keywords, keywords + (extra.contains(r) ? extra.at(r) : L"")}}));
    }
    const auto imported = library.addAll(records);
    const auto names = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < lists()->GetListCount(); ++i)
            names.push_back(lists()->GetListAt(i)->GetName());
        return names;
    };
    // The lists come in the order in which they were made, and gathering terms must neither move
    // one nor change its name or the field it is linked to.
    EXPECT_THAT(names(), ElementsAre("Authors", "Journals", "Keywords", "Later"));
    EXPECT_EQ(lists()->GetListForField(Field::Keywords)->GetName(), "Keywords");
    EXPECT_EQ(keywords->Rename("Keywords"), Status::Ok);

    // 80 × 10,000 numbered terms and the four words alpha, beta, gamma and delta, however many
    // spellings each has: 800,004.
    constexpr int kTerms = kRecords * kEach + 4;
    EXPECT_EQ(keywords->GetTermCount(), kTerms);
    // Sorted in pieces, and merged in pieces.
    EXPECT_TRUE(std::ranges::is_sorted(texts("Keywords"), [](const std::string& a, const std::string& b) {
        return Collator::Default().compare(a, b) < 0;
    }));
    // "beta" is the spelling that was in the list, the others are those of the earliest record.
    // The first and last numbered terms show that neither end was lost.
    for (const char* first : {"Alpha", "beta", "gamma", "delta", "term 0", "term 799999"})
        EXPECT_EQ(keywords->GetTerm(keywords->FindTerm(first).value_or(-1)).text, first);
    CBasePtr<ITermList> copy;
    ASSERT_EQ(lists()->CreateList("Copy", false, copy), Status::Ok);
    int added = 0;
    EXPECT_EQ(copy->AddTermsFromRecords(*imported, std::vector{Field::Keywords}, nullptr, added), Status::Ok);
    EXPECT_EQ(added, kTerms);
    // Run again over the same records, it finds each term there and adds none.
    EXPECT_EQ(copy->AddTermsFromRecords(*imported, std::vector{Field::Keywords}, nullptr, added), Status::Ok);
    EXPECT_EQ(added, 0);
    // In the list's order, the last record's spelling comes first, though it is read after the others and
    // its terms wait in another run than the first record's.
    CBasePtr<ITermList> reversed;
    ASSERT_EQ(lists()->CreateList("Reversed", false, reversed), Status::Ok);
    std::vector<RecordId> backwards(imported->GetRecordIDs().begin(), imported->GetRecordIDs().end());
    std::ranges::reverse(backwards);
    EXPECT_EQ(reversed->AddTermsFromRecords(*ListOf(backwards), std::vector{Field::Keywords}, nullptr, added),
              Status::Ok);
    EXPECT_EQ(added, kTerms);
    // Read backwards, the last record gives "ALPHA" and "Delta" and record 12 gives "Gamma" before
    // record 10 is reached. "BETA" is the only spelling that the records have, as "beta" was in
    // the other list alone.
    for (const char* first : {"ALPHA", "BETA", "Gamma", "Delta"})
        EXPECT_EQ(reversed->GetTerm(reversed->FindTerm(first).value_or(-1)).text, first);
    // Terms outlast the records that brought them.
    EXPECT_EQ(library->DeleteRecords(*imported, nullptr), Status::Ok);
    // Read anew from the file, to show that the terms and the order of the lists were stored and
    // not just held in memory.
    library.reopen();
    EXPECT_EQ(list("Keywords")->GetTermCount(), kTerms);
    EXPECT_THAT(names(), ElementsAre("Authors", "Journals", "Keywords", "Later", "Copy", "Reversed"));
    EXPECT_THAT(texts("Later"), ElementsAre("omega"));
}

// The records are read in another order than the list's, but the list's order still says which spelling
// comes first.
TEST_F(Terms, FromRecordsKeepTheSpellingFirstInTheList)
{
    const RecordId lower = library.add({{Field::Author, L"smith, j."}, {Field::Keywords, L"mice"}});
    const RecordId upper =
        library.add({{Field::Author, L"Smith, J.\rNowak, A."}, {Field::Keywords, L"Mice"}});
    const auto authors = list("Authors");
    for (const auto& [order, expected] : {std::pair{std::vector{lower, upper}, "smith, j."},
                                          std::pair{std::vector{upper, lower}, "Smith, J."}}) {
        // Empties the list before each order is tried, or the spelling kept from the first would
        // win in the second too. In the first round there is nothing to delete, which must succeed
        // as well.
        std::vector<int> every(authors->GetTermCount());
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(authors->DeleteTerms(every, nullptr), Status::Ok);
        int added = 0;
        EXPECT_EQ(authors->AddTermsFromRecords(*ListOf(order), authors->GetLinkedFields(), nullptr, added),
                  Status::Ok);
        // Three names, of which two differ in letter case alone, make two terms.
        EXPECT_EQ(added, 2);
        EXPECT_THAT(texts("Authors"), ElementsAre("Nowak, A.", expected));
    }
    // The records have keywords as well, but just the fields linked to the authors' list were
    // asked for.
    EXPECT_THAT(texts("Keywords"), IsEmpty());
}

TEST_F(Terms, JournalsAreKnownByEveryName)
{
    add("Journals", {{"Journal of Biological Chemistry", {"", "J. Biol. Chem.", "JBC"}}});
    // Found by its abbreviation although the full stops are missing, so no second journal is
    // entered.
    enter({{Field::SecondaryTitle, L"J Biol Chem"}});
    // Found by its full name in another letter case. The alternate title then fills the first
    // abbreviation, which was empty, and leaves the two others alone.
    enter(
        {{Field::SecondaryTitle, L"journal of biological chemistry"}, {Field::AlternateTitle, L"J Bio Ch"}});

    const Term expected{"Journal of Biological Chemistry", {"J Bio Ch", "J. Biol. Chem.", "JBC"}};
    EXPECT_THAT(texts("Journals"), ElementsAre(expected.text));
    // Letter case, full stops and spaces are all passed over: "J.Biol.Chem" has neither the spaces
    // nor the last full stop of the abbreviation.
    for (const char* name : {"JOURNAL of Biological Chemistry", "J.Biol.Chem", "jbc", "J Bio Ch"})
        EXPECT_EQ(list("Journals")->FindJournal(name), expected) << name;
    // With the journal go all of its names: an abbreviation must not lead to an entry that has
    // been deleted.
    EXPECT_EQ(list("Journals")->DeleteTerms(std::vector{0}, nullptr), Status::Ok);
    EXPECT_FALSE(list("Journals")->FindJournal("JBC"));
}

// As macOS exports them, with combining accents, and as they are typed.
TEST_F(Terms, AreOneTermHoweverTheirAccentsWereTyped)
{
    enter({{Field::Author, L"Müller, Jürgen"}, {Field::SecondaryTitle, L"Zeitschrift für Geschichte"}});
    // "u" followed by the combining mark U+0308 looks like "ü" but has other code points. Compared
    // as they stand, the two would make two terms.
    enter({{Field::Author, L"Mu\u0308ller, Ju\u0308rgen"},
           {Field::SecondaryTitle, L"Zeitschrift fu\u0308r Geschichte"}});
    EXPECT_THAT(texts("Authors"), ElementsAre("Müller, Jürgen"));
    EXPECT_THAT(texts("Journals"), ElementsAre("Zeitschrift für Geschichte"));
    EXPECT_TRUE(list("Journals")->FindJournal("Zeitschrift fu\xCC\x88r Geschichte"));
    // The caret counts characters, not bytes or letters as seen: "fü" ends at 14 when the accent
    // is part of the letter, and at 15 when it is a character of its own.
    for (const auto& [typed, caret] : {std::pair("Zeitschrift fü", 14), {"zeitschrift fu\xCC\x88", 15}}) {
        IAutoCompleteParser::ParseResult result;
        ASSERT_EQ(parserFor(Field::SecondaryTitle)->Parse(typed, caret, result), Status::Ok);
        EXPECT_EQ(result.completion, "Zeitschrift für Geschichte") << typed;
    }

    // A library keeps the keys that earlier versions made of combining accents, beside the new ones.
    {
        // Written straight into the table, since the interface would join the accents to their
        // letters. It must be committed before the library is reopened, or the row would be gone.
        Engine::Transaction transaction(Engine::Library::Of(*library));
        transaction.sql().run("INSERT INTO term VALUES (1, ?, ?, '', '', '')",
                              "mu\xCC\x88ller, ju\xCC\x88rgen", "Mu\xCC\x88ller, Ju\xCC\x88rgen");
        transaction.commit();
    }
    library.reopen();
    EXPECT_THAT(texts("Authors"), ElementsAre("Mu\xCC\x88ller, Ju\xCC\x88rgen", "Müller, Jürgen"));
    // The two look alike but have different keys, so each must be deleted under its own. The later
    // index goes first, which leaves the other one at 0.
    EXPECT_EQ(list("Authors")->DeleteTerms(std::vector{1}, nullptr), Status::Ok);
    EXPECT_EQ(list("Authors")->DeleteTerms(std::vector{0}, nullptr), Status::Ok);
    EXPECT_EQ(list("Authors")->GetTermCount(), 0);
}

TEST_F(Terms, AreEdited)
{
    const auto keywords = list("Keywords");
    // Three of the seven are taken: beta, alpha and gamma. "BETA" repeats a term, and a blank one,
    // one with a line break and one of 256 characters are refused without failing the call.
    EXPECT_EQ(
        add("Keywords", {{"beta"}, {"alpha"}, {"BETA"}, {" "}, {"a\rb"}, {std::string(256, 'x')}, {"gamma"}}),
        3);
    // "Alpha" clashes with "alpha", unless "alpha" is named as the term that it is to replace.
    // ReplaceTerm below keeps to the same rule.
    EXPECT_FALSE(keywords->CanAddTerm({"Alpha"}));
    EXPECT_TRUE(keywords->CanAddTerm({"Alpha"}, "alpha"));
    EXPECT_EQ(keywords->ReplaceTerm("alpha", {"Gamma"}), Status::TermAlreadyExists);
    EXPECT_EQ(keywords->ReplaceTerm("alpha", {"Alpha"}), Status::Ok);
    // FindTerm takes the beginning of a term, in any letter case, and gives the first match: "B"
    // finds "beta" at 1.
    EXPECT_EQ(keywords->FindTerm("B"), 1);
    EXPECT_EQ(keywords->FindTerm("z"), std::nullopt);
    // The list has three terms, so there is no index 3. The call deletes nothing at all, not even
    // the valid index 0: "Alpha" is still there at the end.
    EXPECT_NE(keywords->DeleteTerms(std::vector{0, 3}, nullptr), Status::Ok);
    EXPECT_EQ(keywords->DeleteTerms(std::vector{1, 2}, nullptr), Status::Ok);
    EXPECT_THAT(texts("Keywords"), ElementsAre("Alpha"));
}

// By characters, in each column of a journal list; of two as long, the one that comes first.
TEST_F(Terms, LongestAreFoundInEachColumn)
{
    // The three abbreviations are columns 1 to 3 of the list, and the term itself is column 0.
    add("Journals", {{"Ann", {"A", "Annals", ""}},
                     {"Zoology", {"Zo", "", ""}},
                     {"Éééé", {"", "", "Ééé"}},
                     {"Bone", {"B", "", ""}}});
    ASSERT_THAT(texts("Journals"), ElementsAre("Ann", "Bone", "Éééé", "Zoology"));
    const auto journals = list("Journals");
    // "Zoology" has 7 characters; "Bone" and "Éééé" have 4 each and "Bone" comes first. Counted in
    // bytes of UTF-8, "Éééé" would have 8 and lead.
    EXPECT_THAT(journals->GetLongestTerms(0, 2), ElementsAre(3, 1));
    EXPECT_THAT(journals->GetLongestTerms(2, 1), ElementsAre(0));
    EXPECT_THAT(journals->GetLongestTerms(3, 1), ElementsAre(2));
    // Asked for more than there are, it gives all four.
    EXPECT_EQ(journals->GetLongestTerms(0, 10).size(), 4);
    EXPECT_THAT(journals->GetLongestTerms(0, 0), IsEmpty());

    // They follow the terms added and deleted once they are known.
    add("Journals", {{"Cell", {}}, {"Anthropology", {}}});
    ASSERT_THAT(texts("Journals"), ElementsAre("Ann", "Anthropology", "Bone", "Cell", "Éééé", "Zoology"));
    // "Anthropology" is now the longest, and "Zoology" has moved from index 3 to 5: lengths that
    // were worked out before must follow the shifted indexes.
    EXPECT_THAT(journals->GetLongestTerms(0, 2), ElementsAre(1, 5));
    EXPECT_THAT(journals->GetLongestTerms(2, 1), ElementsAre(0));
    EXPECT_EQ(journals->GetLongestTerms(0, 10).size(), 6);
    EXPECT_EQ(journals->DeleteTerms(std::vector{1}, nullptr), Status::Ok);
    // Deleting "Anthropology" moves those after it down by one: "Zoology" is at 4, and "Bone", the
    // first of three with 4 characters, at 1.
    EXPECT_THAT(journals->GetLongestTerms(0, 2), ElementsAre(4, 1));
    EXPECT_EQ(journals->DeleteTerms(std::vector{0}, nullptr), Status::Ok);
    EXPECT_THAT(journals->GetLongestTerms(2, 1), ElementsAre(0)); // None has any, and Bone comes first.
    EXPECT_THAT(journals->GetLongestTerms(0, 10), ElementsAre(3, 0, 1, 2));
}

// Each change made while the list is shown leaves the order that reading the list anew gives, whether the
// change succeeds or is undone, and whatever the letter case or script of its terms.
TEST_F(Terms, KeepTheirAlphabeticalOrderThroughEachChange)
{
    std::vector<Term> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"Term " + std::to_string(i)});
    add("Keywords", many);
    add("Keywords", {{"beta"}, {"Ähnlich"}, {"zeta"}, {"βήτα"}, {"alpha"}});
    // The indexes 0 to 119, for deleting many terms at once in the last case.
    std::vector<int> first120(120);
    std::iota(first120.begin(), first120.end(), 0);
    const auto added = [this](std::vector<Term> terms) {
        int count = 0;
        return list("Keywords")->AddTerms(terms, count);
    };
    // The cases run one after another on the same list and build on each other: "alphabet" has to
    // be added before it can be renamed, and "zeta" must have become "Eta" before that is renamed
    // in turn.
    const struct {
        const char* change;
        std::function<Status()> make;
        Status status;
    } cases[] = {
        {"add one", [&] { return added({{"alphabet"}}); }, Status::Ok},
        {"add some", [&] { return added({{"aardvark"}, {"Zulu"}, {"Ärger"}, {"ALPHA"}}); }, Status::Ok},
        {"change the case", [&] { return list("Keywords")->ReplaceTerm("beta", {"Beta"}); }, Status::Ok},
        {"rename", [&] { return list("Keywords")->ReplaceTerm("zeta", {"Eta"}); }, Status::Ok},
        {"rename, named in another case",
         [&] { return list("Keywords")->ReplaceTerm("ALPHABET", {"Alphabetical"}); }, Status::Ok},
        {"rename to a term there", [&] { return list("Keywords")->ReplaceTerm("Eta", {"term 7"}); },
         Status::TermAlreadyExists},
        {"delete some", [&] { return list("Keywords")->DeleteTerms(std::vector{0, 2, 5}, nullptr); },
         Status::Ok},
        {"delete many", [&] { return list("Keywords")->DeleteTerms(first120, nullptr); }, Status::Ok},
    };
    for (const auto& [change, make, status] : cases) {
        (void)texts("Keywords"); // As the term list window shows them.
        // The change is made with the order already read, so it has to be fitted into that order;
        // the reopened library below reads the order afresh to compare.
        EXPECT_EQ(make(), status) << change;
        const std::vector<std::string> shown = texts("Keywords");
        library.reopen();
        EXPECT_EQ(shown, texts("Keywords")) << change;
    }
    // 155 to begin with, 4 added ("ALPHA" was there already), then 3 and 120 deleted: 36.
    // Renaming, done or refused, changes no count.
    EXPECT_EQ(texts("Keywords").size(), 155 + 4 - 3 - 120);
}

// Lists long enough to be read in several slices, whose orders are merged; a journal keeps its abbreviations,
// and a term added or deleted meanwhile takes or leaves its place.
TEST_F(Terms, OfALongListAreInAlphabeticalOrder)
{
    constexpr int kCount = 70'000;
    std::vector<Term> terms;
    std::vector<Term> journals;
    for (int i = 0; i < kCount; ++i) {
        // 7919 shares no factor with 70,000, so i * 7919 % 70,000 gives each number from 0 to
        // 69,999 once, but out of order. The product stays below 2^31 and so fits an int.
        const std::string number = std::to_string(i * 7919 % kCount);
        // "É" and "e" differ by an accent, so their terms interleave in the alphabetical order
        // although their bytes lie far apart.
        terms.push_back({std::string(i % 3 == 0 ? "É" : i % 3 == 1 ? "e" : "f") + number});
        journals.push_back({"Journal " + number, {"J" + number, "", "j " + number}});
    }
    EXPECT_EQ(add("Keywords", terms), kCount);
    EXPECT_EQ(add("Journals", journals), kCount);
    const auto inOrder = [](const std::vector<std::string>& texts) {
        return std::ranges::is_sorted(texts, [](const std::string& a, const std::string& b) {
            return Collator::Default().compare(a, b) < 0;
        });
    };
    const std::vector<std::string> shown = texts("Keywords");
    ASSERT_EQ(shown.size(), std::size_t{kCount});
    EXPECT_TRUE(inOrder(shown));
    EXPECT_TRUE(inOrder(texts("Journals")));
    const CBasePtr<ITermList> journalList = list("Journals");
    // A sample along the list. The number is taken back out of the name to work out which
    // abbreviations belong to it, so one paired with the wrong journal would show.
    for (int i = 0; i < kCount; i += 997) {
        const Term journal = journalList->GetTerm(i);
        const std::string number = journal.text.substr(std::string_view("Journal ").size());
        EXPECT_EQ(journal.abbreviations, (std::array<std::string, 3>{"J" + number, "", "j " + number}));
    }

    EXPECT_EQ(add("Keywords", {{"e1x"}}), 1);
    EXPECT_EQ(list("Keywords")->DeleteTerms(std::vector{0, kCount / 2}, nullptr), Status::Ok);
    const std::vector<std::string> changed = texts("Keywords");
    // One added and two deleted, the first and the one in the middle: 70,000 + 1 - 2 = 69,999.
    EXPECT_EQ(changed.size(), std::size_t{kCount - 1});
    EXPECT_TRUE(inOrder(changed));
    EXPECT_EQ(list("Keywords")->GetTerm(*list("Keywords")->FindTerm("e1x")).text, "e1x");
    library.reopen();
    // The order kept up through the changes must be the one that a fresh reading gives.
    EXPECT_EQ(texts("Keywords"), changed);
}

// A long list is read in ranges of its keys, which the alphabetical order crosses.
TEST_F(Terms, AreInTheCollatorsOrderWhateverTheyBeginWith)
{
    // Capitals, accents, digits, signs and other scripts, whose order by bytes is not the
    // alphabetical one. "éclair" and "Eclair" differ by more than letter case and so count as two
    // terms.
    std::vector<std::string> expected = {"zeta",  "Alpha", "éclair", "Eclair", "3 mice", "(b)",      "beta",
                                         "Ωmega", "中文",  "Zulu",   "~tilde", "Ärger",  "aardvark", "ÿes",
                                         "am",    "Alm",   "amber",  "mm",     "ml",     "zm",       "zl"};
    // Enough terms under four first letters to make the list long; the number keeps each one
    // distinct.
    for (int i = 0; i < 70'000; ++i)
        expected.push_back(std::string(1, "cemz"[i % 4]) + std::to_string(i));
    std::vector<Term> terms;
    for (const std::string& text : expected)
        terms.push_back({text});
    EXPECT_EQ(add("Keywords", terms), std::ssize(expected));
    library.reopen();
    // Sorted by the same collator that the list is held to, so comparing the whole vector checks
    // the order and that no term is lost or doubled.
    std::ranges::sort(expected, [](const std::string& a, const std::string& b) {
        return Collator::Default().compare(a, b) < 0;
    });
    EXPECT_EQ(texts("Keywords"), expected);
}

TEST_F(Terms, ListsAreMadeLinkedFilledAndDeleted)
{
    library.add({{Field::Keywords, L"Oslo||Bergen/Lund"}});
    CBasePtr<ITermList> places;
    // Names of lists are compared without regard to letter case, so this one is taken.
    EXPECT_EQ(lists()->CreateList("KEYWORDS", false, places), Status::AlreadyExists);
    ASSERT_EQ(lists()->CreateList("Places", false, places), Status::Ok);
    // A field belongs to one list at a time: linking it here takes it from "Keywords", which is
    // left without a field, as checked below.
    EXPECT_EQ(places->LinkField(Field::Keywords), Status::Ok);
    EXPECT_EQ(places->SetDelimiters({TermDelimiters::Slash, "||"}), Status::Ok);
    EXPECT_EQ(places->GetDelimiters(), (TermDelimiters{TermDelimiters::Slash, "||"}));
    EXPECT_FALSE(places->IsAuthorList());
    EXPECT_TRUE(list("Authors")->IsAuthorList());
    EXPECT_EQ(places->Rename("Cities"), Status::Ok);
    int added = 0;
    EXPECT_EQ(places->AddTermsFromRecords(*library.all(), places->GetLinkedFields(), nullptr, added),
              Status::Ok);
    // "Oslo||Bergen/Lund" gives three terms, split at both kinds of delimiter, the slash and the
    // list's own "||".
    EXPECT_EQ(added, 3);
    EXPECT_THAT(texts("Cities"), ElementsAre("Bergen", "Lund", "Oslo"));
    EXPECT_THAT(list("Keywords")->GetLinkedFields(), IsEmpty());

    EXPECT_EQ(lists()->DeleteList("Cities"), Status::Ok);
    CBasePtr<ITermList> next;
    EXPECT_EQ(lists()->CreateList("Next", false, next), Status::Ok);
    // The deleted list is still held here. It must say that it is gone, and not act on the list
    // made since.
    EXPECT_EQ(places->Rename("Ghost"), Status::NotFound);
    // The field does not go back to "Keywords" when the list that took it is deleted.
    EXPECT_FALSE(lists()->GetListForField(Field::Keywords));
    library.close();
    // A list may be held longer than the library is open; it is then empty.
    EXPECT_EQ(next->GetTermCount(), 0);
}

TEST_F(Terms, FilesAreImportedAndExported)
{
    const auto journals = list("Journals");
    int added = 0;
    // Latin-1 text with tabs between the name and its abbreviations: "Zoë" has none in the first
    // place and "Z." in the second. The empty line is not counted, which leaves two.
    EXPECT_EQ(journals->ImportTerms(library.folder().write("in.txt", "Zo\xEB\t\tZ.\r\n\r\nCell\r\n").utf8(),
                                    nullptr, added),
              Status::Ok);
    EXPECT_EQ(added, 2);
    // Marks repeated at the start, or brought along by files joined together, are no part of a term.
    const std::string marked =
        "\xFF\xFE\xFF\xFE" + std::string("A\0n\0n\0a\0l\0s\0\n\0\xFF\xFE \0A\0\n\0\xFF\xFE\n\0", 26);
    // The length 26 is given because the text holds null bytes, at the first of which a plain
    // literal would end. It yields "Annals" and "A"; the last line has nothing but a mark and
    // brings no term.
    EXPECT_EQ(journals->ImportTerms(library.folder().write("marked.txt", marked).utf8(), nullptr, added),
              Status::Ok);
    EXPECT_EQ(journals->ExportTerms((library.folder() / "out.txt").utf8()), Status::Ok);
    // Written as UTF-8 in alphabetical order, with "\n" at the end of each line. Tabs go as far as
    // the last abbreviation that is there, so a name alone has none.
    EXPECT_EQ(ContentsOf(library.folder() / "out.txt"), "A\nAnnals\nCell\nZoë\t\tZ.\n");
    EXPECT_EQ(journals->ImportTerms("/no/such/file", nullptr, added), Status::NotFound);
    // Files joined together, one of UTF-8 and one of Latin-1, are each read as what they are.
    const auto mixed = list("Keywords");
    EXPECT_EQ(mixed->ImportTerms(library.folder().write("mixed.txt", "Zo\xC3\xAB\r\nCaf\xE9\r\n").utf8(),
                                 nullptr, added),
              Status::Ok);
    EXPECT_EQ(mixed->ExportTerms((library.folder() / "mixed-out.txt").utf8()), Status::Ok);
    EXPECT_EQ(ContentsOf(library.folder() / "mixed-out.txt"), "Café\nZoë\n");

    // A journal that references brought in first gets the abbreviations of a file read later, and counts, or
    // the user would be told that the file brought nothing; one read again brings nothing.
    enter({{Field::SecondaryTitle, L"Animal Behaviour"}});
    const CPath abbreviated =
        library.folder().write("abbreviated.txt", "animal behaviour\tAnim. Behav.\t\tAB\n");
    EXPECT_EQ(journals->ImportTerms(abbreviated.utf8(), nullptr, added), Status::Ok);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(journals->ImportTerms(abbreviated.utf8(), nullptr, added), Status::Ok);
    EXPECT_EQ(added, 0);
    // The file has the name in lower case, but the spelling that the list had stays; only the
    // abbreviations are taken from the file.
    EXPECT_EQ(journals->FindJournal("AB"), (Term{"Animal Behaviour", {"Anim. Behav.", "", "AB"}}));
}

// A file far larger than any list of terms, such as a video picked by mistake, was read whole and decoded
// before it was found to be no text: one of a gigabyte took the engine past 2 GB.
TEST_F(Terms, AFileFarLargerThanAnyListIsRefusedUnread)
{
    const auto journals = list("Journals");
    const CPath large = library.folder().write("large.txt", "Cell\n");
    // Makes the file 1 GiB by setting its size, without the test having to write that much. It
    // still begins with a valid term.
    std::filesystem::resize_file(large.native(), std::uintmax_t(1) << 30);
    const int terms = journals->GetTermCount();
    // Made just before the import, so that the rise it measures is the import's own.
    const MemoryPeak peak;
    int added = 0;
    EXPECT_EQ(journals->ImportTerms(large.utf8(), nullptr, added), Status::FileTooLarge);
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), std::uint64_t(64) << 20);
    // Not even the "Cell" at the start of the file was taken in.
    EXPECT_EQ(journals->GetTermCount(), terms);
}

TEST_F(Terms, CompleteTheTermAtTheCaret)
{
    add("Keywords", {{"Müller cells"}, {"Smith"}, {"Smithson"}, {"smog"}});
    // A caret at the end of a term completes it to the first match in the list, and a term that
    // can be completed is not marked new. With the caret within the term, or none, "smi" is merely
    // a term that the list lacks.
    const struct {
        const char* text;
        int caret;
        const char *completion, *newTerms;
    } cases[] = {
        {"smi", 3, "Smith", "-"},
        {"smix", 4, "", "N"},
        {"smi", 2, "", "N"},
        {"smi", IAutoCompleteParser::kNoCaret, "", "N"},
        {"SMITH", 5, "Smith", "-"},
        {"😀; MÜ\rsmog", 5, "Müller cells", "N--"},
        {"müller ", 7, "Müller cells", "-"},
        {"mu", 2, "", "N"}, // A typed letter is never exchanged for another.
        {"smog;", 5, "", "-"},
    };
    // The caret counts an emoji as one character: in "😀; MÜ" the place after "Ü" is 5. The space
    // in "müller " is part of what is typed, and after "smog;" nothing has been typed yet to
    // complete.
    for (const auto& [text, caret, completion, newTerms] : cases) {
        IAutoCompleteParser::ParseResult result;
        ASSERT_EQ(parserFor(Field::Keywords)->Parse(text, caret, result), Status::Ok);
        EXPECT_EQ(result.completion, completion) << text;
        std::string marks;
        for (const auto& term : result.terms)
            marks += term.isNew ? 'N' : '-';
        EXPECT_EQ(marks, newTerms) << text;
    }
    EXPECT_TRUE(parserFor(Field::SecondaryTitle)->AcceptOnReturn());
    // No list is linked to the alternate title, so the parser is left without one.
    EXPECT_FALSE(parserFor(Field::AlternateTitle)->GetTermList());
}

TEST_F(Terms, AreSteppedThroughWithinThePrefix)
{
    add("Keywords", {{"rat"}, {"Smith"}, {"Smithson"}, {"smog"}, {"snow"}});
    // The prefix "sm" takes in Smith, Smithson and smog. Steps beyond these stop at the last one
    // on that side, so 10 from "Smith" reaches "smog", not "snow". Where no step is possible the
    // term is empty, yet the status is still Ok.
    const struct {
        const char* current;
        int steps;
        const char* reached;
    } cases[] = {{"Smith", 1, "Smithson"},
                 {"Smith", 10, "smog"},
                 {"smog", -10, "Smith"},
                 {"smog", 1, ""},
                 {"Smith", -1, ""}};
    for (const auto& [current, steps, reached] : cases) {
        std::string term;
        EXPECT_EQ(parserFor(Field::Keywords)->StepTerm("sm", current, steps, term), Status::Ok);
        EXPECT_EQ(term, reached) << current << steps;
    }
}

TEST_F(Terms, OfARecordsFieldsAreSplitAsTheirListsSplit)
{
    const RecordId id = library.add({{Field::Author, L"Smith, J.\rJones, A.\r"},
                                     {Field::Keywords, L"mice; rats\rdogs/cats"},
                                     {Field::Title, L"A title; with a semicolon"}});
    const std::vector<Field> fields = {Field::Author, Field::Keywords, Field::Title, Field::ReferenceType};
    using Pieces = std::vector<std::string>;
    const struct {
        bool splitNames, splitOthers;
        std::vector<Pieces> terms;
    } cases[] = {
        {true,
         true,
         {{"Smith, J.", "Jones, A."}, {"mice", "rats", "dogs/cats"}, {"A title; with a semicolon"}, {"17"}}},
        {false,
         false,
         {{"Smith, J.\rJones, A."}, {"mice; rats\rdogs/cats"}, {"A title; with a semicolon"}, {"17"}}},
    };
    for (const auto& [splitNames, splitOthers, expected] : cases) {
        std::vector<Pieces> terms;
        EXPECT_EQ(lists()->GetFieldTerms(*ListOf({id}), fields, splitNames, splitOthers, nullptr,
                                         [&](std::size_t place, ITermLists::FieldTerms& pieces) {
                                             EXPECT_EQ(place, 0);
                                             terms = pieces;
                                             return true;
                                         }),
                  Status::Ok);
        EXPECT_EQ(terms, expected) << splitNames;
    }

    // Each in the list's order, but one that has gone; `take` stops them.
    const RecordId second = library.add({{Field::Keywords, L"second"}});
    const RecordId gone = library.add({{Field::Keywords, L"gone"}});
    EXPECT_EQ(library->DeleteRecords(*ListOf({gone}), nullptr), Status::Ok);
    std::vector<std::pair<std::size_t, Pieces>> taken;
    // Returns false with the second record, which stops the reading. It goes by the size of
    // `taken`, so that must be cleared before the next use.
    const auto takeKeywords = [&](std::size_t place, ITermLists::FieldTerms& pieces) {
        taken.emplace_back(place, pieces.at(0));
        return taken.size() < 2;
    };
    EXPECT_EQ(lists()->GetFieldTerms(*ListOf({second, gone, id}), std::vector{Field::Keywords}, true, true,
                                     nullptr, takeKeywords),
              Status::Ok);
    // The deleted record is passed over, but its place still counts: the third of the list comes
    // as 2, so a caller can match the results to its own list.
    EXPECT_THAT(taken, ElementsAre(std::pair{std::size_t{0}, Pieces{"second"}},
                                   std::pair{std::size_t{2}, Pieces{"mice", "rats", "dogs/cats"}}));
    taken.clear();
    // A record may be listed twice; the reading stops after two, as before.
    EXPECT_EQ(lists()->GetFieldTerms(*ListOf({id, second, id}), std::vector{Field::Keywords}, true, true,
                                     nullptr, takeKeywords),
              Status::Ok);
    EXPECT_EQ(taken.size(), 2);

    const auto transform = GetTransformService();
    // An author typed with the first name in front is turned round. For a field without names
    // there is nothing to transform, which the empty result tells.
    EXPECT_EQ(transform->TransformTermText(Field::Author, "John Smith"), "Smith, John");
    EXPECT_EQ(transform->TransformTermText(Field::Keywords, "John Smith"), std::nullopt);
}

// A list longer than the windows that its records are read in, listed against the order that they lie in:
// each record is handed over once, in the list's order, with its own terms, until `take` stops.
TEST_F(Terms, OfAListLongerThanItsWindowsComeInItsOrder)
{
    constexpr int kRecords = 5'000;
    std::vector<QMRecord> records;
    for (int i = 0; i < kRecords; ++i)
        records.push_back(MakeRecord({{Field::Keywords, L"k" + std::to_wstring(i)}}));
    const auto added = library.addAll(records);
    std::vector<RecordId> listed(added->GetRecordIDs().begin(), added->GetRecordIDs().end());
    std::ranges::reverse(listed);
    for (const std::size_t stop : {std::size_t{kRecords}, std::size_t{1'500}}) {
        std::vector<std::string> taken;
        EXPECT_EQ(lists()->GetFieldTerms(*ListOf(listed), std::vector{Field::Keywords}, true, true, nullptr,
                                         [&](std::size_t place, ITermLists::FieldTerms& pieces) {
                                             // The places follow each other without a gap, so none
                                             // is skipped, repeated or handed over out of order,
                                             // although the records are listed from last to first.
                                             EXPECT_EQ(place, taken.size());
                                             taken.push_back(pieces.at(0).at(0));
                                             return taken.size() < stop;
                                         }),
                  Status::Ok);
        ASSERT_EQ(taken.size(), stop);
        // Place 0 holds the record added last: 5,000 - 1 - 0 gives "k4999".
        for (std::size_t place = 0; place < stop; ++place)
            EXPECT_EQ(taken[place], "k" + std::to_string(kRecords - 1 - place)) << place;
    }

    // The window is served as they are read: a cancel heard then stops them as `take` does, after the
    // windows of 1,024 and 2,048 taken whole.
    std::size_t taken = 0;
    int served = 0;
    // The count is raised first, then the answer given: false, once 1,500 records are taken, is
    // the cancel.
    const auto progress = CreateInstance<ScriptedProgress>([&](int) { return ++served, taken < 1'500; });
    EXPECT_EQ(lists()->GetFieldTerms(*ListOf(listed), std::vector{Field::Keywords}, true, true,
                                     progress.get(),
                                     [&](std::size_t, ITermLists::FieldTerms&) { return ++taken, true; }),
              Status::Ok);
    // The 1,500th record lies in the second window, and the cancel is heard when that one is done:
    // 1,024 + 2,048 = 3,072. As with `take`, stopping early still ends in Ok.
    EXPECT_EQ(taken, 3'072);
    EXPECT_GT(served, 2);
}
