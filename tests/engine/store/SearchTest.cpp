/*
 * Runs searches against small and large libraries and checks the exact record numbers they return,
 * then checks the text matcher by itself. Most tests build a query string, run it through
 * `search`, and compare the hits in order with a list written by hand. Refused queries are sent to
 * `Search` directly, because the helper turns a bad status into an exception. Searches aside
 * answer through a callback, so those tests collect what is told and run the event loop until it
 * comes. The matcher tests set its answers on raw text against those on the same text folded
 * beforehand.
 */
#include "engine/store/StoreTest.h"

#include "engine/query/TextMatcher.h"
#include "foundation/search/StorableSearchSpec.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cctype>
#include <random>

namespace {

// Bits, to be joined with `|`: `MatchCase | WholeWords` is 3, and `queryOf` tests each bit
// separately.
enum Option { Plain = 0, MatchCase = 1, WholeWords = 2 };

// The expression goes into the XML as it stands, without escaping, so a caller must not pass `<`
// or `&` in it. Queries with such characters are built by `SearchSpec` instead.
std::string queryOf(const std::string& expression, int options = Plain)
{
    // One call of `arg` fills all three places in a single pass, so a `%1` inside the expression
    // would stay as it is.
    return QString("<QMQuery><MatchCase>%1</MatchCase><MatchWholeWords>%2</MatchWholeWords><FlatQuery>%3</"
                   "FlatQuery></QMQuery>")
        .arg(options & MatchCase ? "1" : "0", options & WholeWords ? "1" : "0", expression.c_str())
        .toStdString();
}

// A failed search throws here and so can't pass for one that found nothing. The numbers keep the
// order of the list found, which the scope test relies on. A null scope stands for the whole
// database given.
Numbers search(IDatabase& database, const std::string& query, const IRecordList* scope = nullptr)
{
    CBasePtr<IRecordList> found;
    ThrowOnError(database.Search(query, scope, nullptr, found));
    return NumbersOf(*found);
}

// The expected hits throughout are record numbers, given in the order of adding: 1 to 3 stay in
// the library and 4 is in the Trash. Adding a record anywhere but at the end would shift them.
class Search : public testing::Test {
protected:
    void SetUp() override
    {
        // The values are chosen to tell near misses apart. Volumes 9 and 10 sort differently as
        // numbers and as text, and the third record has none; one DOI is the start of the other;
        // "Excellent" holds "cell" inside a word; `\r` parts the several authors or keywords of
        // one field.
        library.addAll(std::vector{
            MakeRecord({{Field::Author, L"Müller, Anna\rSmith, John"},
                        {Field::Year, L"2001"},
                        {Field::Volume, L"9"},
                        {Field::Title, L"Cell death in worms"},
                        {Field::Keywords, L"apoptosis\rcell cycle"},
                        {Field::Doi, L"https://doi.org/10.1000/xyz.123"},
                        {Field::Rating, L"80"},
                        {Field::ReadStatus, L"1"}}),
            MakeRecord(
                {{Field::Author, L"Smith, John"},
                 {Field::Year, L"1999"},
                 {Field::Volume, L"10"},
                 {Field::Title, L"Excellent cells"},
                 {Field::Doi, L"10.1000/xyz.1234"},
                 {Field::Abstract, L"A text of more than one block, which ends in the Straße of a CAFÉ."}},
                RefType::Book),
            MakeRecord({{Field::Author, L"Smithson, Jo"},
                        {Field::Year, L"in press"},
                        {Field::Title, L"The cell's [own] (a\\b) R&D <now>"},
                        {Field::SecondaryTitle, L"Nature"},
                        {Field::FileAttachments, L"attached-doc://77/reprint.pdf"}}),
            MakeRecord({{Field::Title, L"Cell in the Trash"}}),
        });
        // Index 3 is record 4. Its title holds "Cell" too, so a library search that strayed into
        // the Trash would show a 4 among its hits.
        Trash(library, {library.all()->GetRecordID(3)});
    }

    TestLibrary library;
};

} // namespace

// Some results need the data at hand. As whole words, "cell" finds record 1 but not 3, whose
// "cell's" counts as another word. Volume below 10 finds only the 9, compared as a number, and not
// the record without a volume. Year from 2001 up also finds "in press", which ranks after the
// numbers.
TEST_F(Search, FindsWhatEachJointComparisonAndOptionAsksFor)
{
    // The records were added moments ago in `SetUp`. Dates given as a day compare by day: "is
    // today" finds all three, and "greater than today" none, although each was added some time
    // after the day began.
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    // A count of seconds, set 100 ahead of now: no record can have been added that late, whereas
    // all were added after second 1000.
    const std::string soon = "SSE-" + std::to_string(std::time(nullptr) + 100);
    const struct {
        std::string expression;
        // Compared as a sequence, so the order of the hits counts as well as which they are.
        Numbers hits;
        int options = Plain;
    } cases[] = {
        {"('Title' CONTAINS [cell])", {1, 2, 3}},
        {"('Title' CONTAINS [Cell])", {1}, MatchCase},
        {"('Title' CONTAINS [cell])", {1}, WholeWords},
        {"('Title' CONTAINS [cell])", {}, MatchCase | WholeWords},
        {"('DOI' CONTAINS [10.1000/xyz.123])", {1, 2}},
        {"('DOI' CONTAINS [10.1000/xyz.123])", {1}, WholeWords},
        {"('Author' CONTAINS [MULLER])", {1}},
        {"('Author' CONTAINS [Muller])", {}, MatchCase},
        // With a combining diaeresis, as macOS writes it: the same spelling.
        {"('Author' CONTAINS [Mu\xCC\x88ller])", {1}, MatchCase},
        {"('Author' CONTAINS [mu\xCC\x88ller])", {1}},
        {"('Any Field' CONTAINS [strasse of a café])", {2}},
        {"('Any Field + PDF with Notes' CONTAINS [nature])", {3}},
        {"('Any Field' CONTAINS [reprint])", {3}},
        {"('Any Field' CONTAINS [attached])", {}},
        {"('Any Field' CONTAINS [80])", {}},
        {"('Any Field' CONTAINS [muller])", {1}},
        {"('Any Field' CONTAINS [cafe])", {2}, WholeWords},
        {"('Any Field' CONTAINS [cells])", {2}, WholeWords},
        {"('Any Field' WORD BEGINS WITH [strass])", {2}},
        {"('Author' IS [smith, john])", {1, 2}},
        {"('First Author' IS [Smith, John])", {2}},
        {"('Keywords' IS [cell cycle])", {1}},
        {"('Title' IS [cell death])", {}},
        {"('Volume' IS [])", {3}},
        {"('Volume' IS LESS THAN [10])", {1}},
        {"('Volume' IS LESS THAN OR EQUAL TO [10])", {1, 2}},
        {"('Volume' IS GREATER THAN [9.5])", {2}},
        {"('Year' IS GREATER THAN OR EQUAL TO [2001])", {1, 3}},
        {"('Author' IS LESS THAN [n])", {1}},
        {"('Title' FIELD BEGINS WITH [cel])", {1}},
        {"('Title' FIELD BEGINS WITH [cel])", {}, WholeWords},
        {"('Title' Field ends with [LLS])", {2}},
        {"('Title' WORD BEGINS WITH [cell])", {1, 2, 3}},
        {"('Title' WORD BEGINS WITH [cellent])", {}},
        {"('journal' contains [nat])", {3}},
        {"('Reference Type' IS [Book])", {2}},
        {"('Record Number' IS GREATER THAN [1])", {2, 3}},
        {"('Rating' IS GREATER THAN OR EQUAL TO [60])", {1}},
        {"('Rating' IS [0])", {2, 3}},
        {"('Read Status' CONTAINS [Unread])", {2, 3}},
        {"('Added to Library' IS [" + today + "])", {1, 2, 3}},
        {"('Added to Library' IS GREATER THAN [" + today + "])", {}},
        {"('Last Updated' IS LESS THAN OR EQUAL TO [" + today + "])", {1, 2, 3}},
        {"('Added to Library' IS GREATER THAN OR EQUAL TO [SSE-1000])", {1, 2, 3}},
        {"('Added to Library' IS GREATER THAN OR EQUAL TO [" + soon + "])", {}},
        {"(('Author' CONTAINS [smith]) AND ('Year' IS [1999]))", {2}},
        {"(('Year' IS [2001]) or ('Year' IS [1999]))", {1, 2}},
        {"(('Author' CONTAINS [smith]) NOT ('Year' IS [1999]))", {1, 3}},
        {"(('Author' CONTAINS [smith]) OMIT ('Year' IS [1999]))", {1, 3}},
        {"((('Year' IS [2001]) OR ('Year' IS [1999])) AND ('Volume' IS [10]))", {2}},
    };
    // `EXPECT_EQ` rather than an assertion lets the remaining cases run after one fails; the
    // message names the expression and its option bits.
    for (const auto& [expression, hits, options] : cases)
        EXPECT_EQ(search(*library, queryOf(expression, options)), hits) << expression << ' ' << options;
}

TEST_F(Search, UndoesTheEscapesOfAValue)
{
    SearchSpec spec;
    // Brackets and the backslash mean something to the query's own syntax, and `&`, `<` and `>` to
    // XML. The value must survive both layers to match the title of record 3, the only one that
    // holds it.
    spec.terms.emplace_back().value = L"'s [own] (a\\b) R&D <now>";
    EXPECT_THAT(search(*library, spec.make_xml_query()), ElementsAre(3));
}

TEST_F(Search, AStoredSearchOutlastsTheRenamingOfItsField)
{
    SearchSpec spec;
    // The name given belongs to no field, so only the field's id can lead to the volume, which is
    // 9 in record 1.
    spec.terms.emplace_back(SearchOp::And, Field::Volume, L"The editor's old name", SearchOp::Is, L"9");
    EXPECT_THAT(search(*library, StorableSearchSpec(spec).make_storable_xml()), ElementsAre(1));
    CBasePtr<IRecordList> found;
    // The plain query carries the name without a usable id. An unknown field gives `NotFound`,
    // unlike a malformed query, which gives `Failed`.
    EXPECT_EQ(library->Search(spec.make_xml_query(), nullptr, nullptr, found), Status::NotFound);
}

// The stored id counts for the term that its order names; an order that names none leaves the term its name.
TEST_F(Search, AStoredFieldIdNeedsTheOrderOfATerm)
{
    SearchSpec spec;
    // Id and name disagree on purpose, so the hits show which was used: no title is "9", but the
    // volume of record 1 is.
    spec.terms.emplace_back(SearchOp::And, Field::Title, L"Volume", SearchOp::Is, L"9");
    const std::string stored = StorableSearchSpec(spec).make_storable_xml();
    const std::string first = R"(order="1")";
    // Must hold before the loop, as `replace` at `npos` would throw.
    ASSERT_NE(stored.find(first), std::string::npos);
    // The query has a single term, whose order is 1. The other orders lie just beside it, at both
    // ends of a signed 64-bit number, and one below its lowest, which doesn't fit; each of them
    // falls back to the name and finds record 1.
    for (const auto& [order, found] : std::vector<std::pair<std::string, Numbers>>{
             {"1", {}},
             {"0", {1}},
             {"2", {1}},
             {"-9223372036854775808", {1}},
             {"-9223372036854775809", {1}},
             {"9223372036854775807", {1}},
         }) {
        std::string query = stored;
        query.replace(query.find(first), first.size(), "order=\"" + order + "\"");
        EXPECT_EQ(search(*library, query), found) << order;
    }
}

TEST_F(Search, KeepsToItsScopeAndItsDatabase)
{
    const std::string query = queryOf("('Title' CONTAINS [cell])");
    const auto ids = IdsOf(*library.all());
    const RecordId trashed = AllOf(*library.trash())->GetRecordID(0);
    // Hits come in the order of the scope, not by number: record 3 stands first in it, then 1. The
    // trashed record is passed over though the scope lists it and its title matches.
    EXPECT_THAT(search(*library, query, ListOf({ids[2], trashed, ids[0]}).get()), ElementsAre(3, 1));
    // An empty scope is not the same as a null one: it finds nothing rather than searching
    // everything.
    EXPECT_THAT(search(*library, query, ListOf({}).get()), IsEmpty());
    // The Trash is searched as a database of its own and yields only its record 4.
    EXPECT_THAT(search(*library.trash(), query), ElementsAre(4));
}

TEST_F(Search, RefusesAMalformedQuery)
{
    CBasePtr<IRecordList> found;
    // In turn: unclosed XML, an empty expression, an unknown comparison, an unclosed bracket, a
    // joint with nothing after it, and 100,000 nested parentheses. The last must be refused too,
    // without the parser running out of stack. The message is cut to 200 characters for its sake.
    for (const std::string& query :
         {std::string("<QMQuery>"), queryOf(""), queryOf("('Title' NEAR [a])"), queryOf("('Title' IS [a)"),
          queryOf("('Title' IS [a]) AND"), queryOf(std::string(100'000, '('))})
        EXPECT_EQ(library->Search(query, nullptr, nullptr, found), Status::Failed) << query.substr(0, 200);
}

// Searched on the caller's thread, a query of the attached files would hold it up for the whole list at once:
// it is left to the caller, who tests it in slices of its own.
TEST_F(Search, AsideFindsWhatASearchFindsButLeavesAttachedFilesToTheCaller)
{
    using Aside = Quillmark::IDatabaseExtension::Aside;
    for (const Aside aside : {Aside::Yielding, Aside::Promptly}) {
        SCOPED_TRACE(aside == Aside::Yielding ? "yielding" : "promptly");
        // Declared inside the loop, so each way of asking starts with nothing told and the counts
        // below begin at zero.
        std::vector<std::pair<Status, Numbers>> told;
        const auto ask = [&](const std::string& query) {
            // This checks only that the request was accepted. The outcome of the search, a refusal
            // included, reaches the callback as its status.
            ASSERT_OK(GetDatabaseExtension()->SearchAside(
                *library, query, nullptr, aside, [&](Status status, const std::vector<RecordId>& found) {
                    told.emplace_back(status, NumbersOf(found));
                }));
        };
        ask(queryOf("('Any Field + PDF with Notes' CONTAINS [cell])"));
        // No events have been processed yet, so the refusal must have been told within the call
        // itself.
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], std::pair(Status::NotImplemented, Numbers()));

        const std::string query = queryOf("('Title' CONTAINS [cell])");
        ask(query);
        QElapsedTimer waiting;
        waiting.start();
        // The answer may need the event loop to reach this thread. The limit of ten seconds makes
        // a lost answer fail at the assertion below instead of hanging the run.
        while (told.size() < 2 && waiting.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        ASSERT_EQ(told.size(), 2);
        // The ordinary search of the same query serves as the measure, both for the hits and for
        // their order.
        EXPECT_EQ(told[1], std::pair(Status::Ok, search(*library, query)));
    }
}

TEST(LargeSearch, ThreadsTogetherFindEachRecordOnce)
{
    TestLibrary library;
    AddNumbered(library, 20'000);
    Numbers expected;
    // From 77 to 19,977 in steps of 100, which is 200 records. Comparing the whole list would show
    // a record found twice, one missed, or parts joined in the wrong order.
    for (int number = 77; number <= 20'000; number += 100)
        expected.push_back(number);
    EXPECT_EQ(search(*library, queryOf("('Title' FIELD ENDS WITH [77])")), expected);

    // Closes the library from within the search's own progress report, and lets the search go on
    // if that succeeds. The search must then notice that its database is gone and end with
    // `DatabaseError`.
    const auto closing =
        CreateInstance<ScriptedProgress>([&](int) { return library->Close() == Status::Ok; });
    CBasePtr<IRecordList> found;
    EXPECT_EQ(library->Search(queryOf("('Title' IS [])"), nullptr, closing.get(), found),
              Status::DatabaseError);
}

// A closing library stops its searches aside rather than waiting for them: none is told, and the next one,
// once it is open again, is.
TEST(LargeSearch, AsideStopsUnheardWhenItsLibraryCloses)
{
    TestLibrary library;
    AddNumbered(library, 20'000);
    const std::string query = queryOf("('Title' FIELD ENDS WITH [77])");
    std::vector<std::pair<Status, Numbers>> told;
    const auto ask = [&] {
        ASSERT_OK(GetDatabaseExtension()->SearchAside(*library, query, nullptr,
                                                      Quillmark::IDatabaseExtension::Aside::Yielding,
                                                      [&](Status status, const std::vector<RecordId>& found) {
                                                          told.emplace_back(status, NumbersOf(found));
                                                      }));
    };
    ask();
    ask(); // Waits for the first.
    // Closed before any event is processed, so an answer already on its way is still undelivered
    // at this point.
    library.close();
    // Gives a leftover answer its chance to arrive; without this the check below would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.empty());

    library.reopen();
    ask();
    QElapsedTimer waiting;
    waiting.start();
    while (told.empty() && waiting.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Exactly one: the two searches dropped at closing must not turn up after reopening either.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], std::pair(Status::Ok, search(*library, query)));
}

// A value of ASCII is looked for in a text's ASCII as it stands, and in its folded form only around what lies
// beyond ASCII: the answers are those of searching the whole folded text.
TEST(TextMatching, ContainsWhatTheFoldedTextHoldsWhereverItStands)
{
    using Engine::Comparison;
    // Builds a new matcher for each call, so nothing carries over from one case to the next.
    const auto matches = [](std::string_view value, std::string_view text, bool wholeWords = false,
                            Comparison comparison = Comparison::Contains) {
        return Engine::TextMatcher(
                   {.comparison = comparison, .value = std::string(value), .wholeWords = wholeWords})
            .matches(text);
    };
    // Letters rather than spaces, so that a value next to it stands inside a longer word, and far
    // enough into the text to lie beyond its first bytes.
    const std::string padding(40, 'x');
    // Several cases sit on the seam between ASCII and the rest: "trass" takes "tra" as it stands
    // and "ss" from the ß. The brackets are there because `[` and `{` differ by the same single
    // bit as a capital and its small letter, yet must not match each other.
    const struct {
        std::string value, text;
        bool found;
    } cases[] = {
        {"CELL", "Cell death", true},
        {"muller", "Müller, Anna", true},
        {"strasse", padding + " of the Straße " + padding, true},
        {"trass", padding + "Straße", true},
        {"final", "the ﬁnal one", true},
        {"cafes", padding + "cafe\u0301s", true},
        {"xee", padding + "xéé" + padding, true},
        {"mu", "é" + padding + padding + "ü" + padding + "mü", true},
        {"needle", padding + padding + "NEEDLE", true},
        {"needle", padding + padding + "NEEDL", false},
        {"[", "a{b" + padding, false},
        {"a[b", padding + "A{B", false},
        {"@x", padding + "a@X", true},
        {"10.1000/xyz", "DOI 10.1000/XYZ.123", true},
        {"muller", "Mülle" + padding + "r", false},
        {"ab", padding + "é", false},
    };
    // Each text is tried as it is and then behind 1, 14, 27 and 40 spaces, which must not change
    // the answer.
    for (const auto& [value, text, found] : cases) {
        EXPECT_EQ(matches(value, text), found) << value << " in " << text;
        // Each offset from the blocks in which the text is read.
        for (std::size_t shift = 1; shift <= 40; shift += 13)
            EXPECT_EQ(matches(value, std::string(shift, ' ') + text), found) << value << " in " << text;
    }
    EXPECT_TRUE(matches("cafe", padding + " café au lait", true));
    // Folded, the text reads "cafes", so "cafe" is there but not as a whole word.
    EXPECT_FALSE(matches("cafe", padding + " cafés", true));
    EXPECT_TRUE(matches("caf", padding + " CAFÉS", false, Comparison::WordBeginsWith));
    EXPECT_FALSE(matches("afe", padding + " CAFÉS", false, Comparison::WordBeginsWith));
    // In "excellent cells" the first "cell" stands inside a word; the matcher has to go on to the
    // second. The carriage return in "Li\rCell" parts words as a space does.
    const std::pair<std::string, bool> beginnings[] = {
        {"Cell death", true},
        {"a cell", true},
        {"doi:cell", true},
        {"excellent cells", true},
        {"excellent", false},
        {"(cell)", true},
        {"é" + padding + "xcell", false},
        {"Li\rCell", true},
    };
    for (const auto& [text, begins] : beginnings)
        EXPECT_EQ(matches("cell", text, false, Comparison::WordBeginsWith), begins) << text;

    // Against the whole text folded, for texts of many lengths whose characters beyond ASCII stand anywhere.
    const std::string pieces[] = {"a",  "b", "A", "B",  " ",  "é", "ß", "ﬁ",      "Ü", "\u0301",
                                  "ab", "β", "á", "中", "😀", "İ", "Σ", "\u00a0", "ǅ"};
    // Already in folded form, small ASCII letters and spaces, so a plain `find` in the folded text
    // gives the right answer to compare with.
    const std::string values[] = {"a", "ab", "ba", "ss", "fia", "ue", "aaba", "b ab", "uab", "abbaab"};
    // A fixed seed makes every run draw the same texts, so a failure can be repeated.
    std::mt19937 random(7);
    Engine::TextFolder folder;
    for (int round = 0; round < 3000; ++round) {
        // Up to 89 pieces, or none, so the empty text is tried as well.
        std::string text;
        for (auto length = random() % 90; length > 0; --length)
            text += pieces[random() % std::size(pieces)];
        const std::string folded(folder.fold(text));
        // Of these only spaces part words.
        const bool isWords = std::ranges::all_of(folded, [](char c) { return c == ' ' || std::isalpha(c); });
        for (const std::string& value : values) {
            const bool expected = folded.find(value) != std::string::npos;
            ASSERT_EQ(matches(value, text), expected) << value << " in " << text;
            // Looks at each occurrence, stepping on by one byte so that overlapping ones count. In
            // "aab ab", the "ab" at 1 follows a letter, but the one at 4 follows a space and
            // begins a word.
            bool beginsWord = false;
            for (auto at = folded.find(value); at != folded.npos && !beginsWord;
                 at = folded.find(value, at + 1))
                beginsWord = at == 0 || folded[at - 1] == ' ';
            // Skipped when the folded text holds anything but letters and spaces, since the simple
            // rule above would then not tell where words begin.
            if (isWords)
                ASSERT_EQ(matches(value, text, false, Comparison::WordBeginsWith), beginsWord)
                    << value << " begins a word of " << text;
        }
    }
}

// Whole words and words' beginnings, settled where the value stands as it is, answer as the folded text does,
// whose words are told apart with the value matched as it is there.
TEST(TextMatching, FindsWordsAsTheFoldedTextHoldsThem)
{
    using Engine::Comparison;
    // Unlike the helper of the test before, it takes `matchCase`, by which the same matcher can
    // also read text that is folded already.
    const auto matches = [](std::string_view value, std::string_view text, bool wholeWords,
                            Comparison comparison, bool matchCase = false) {
        return Engine::TextMatcher({.comparison = comparison,
                                    .value = std::string(value),
                                    .matchCase = matchCase,
                                    .wholeWords = wholeWords})
            .matches(text);
    };
    // Rich in punctuation, line breaks and unusual spaces, and in pieces such as "a.b" and "1,5"
    // where a mark stands between letters or digits, since what parts words is what is tested
    // here.
    const std::string pieces[] = {"a",  "b",    "A",  " ",   " ",   "é",   "ß",     "Ü",  "\u0301", "ab",
                                  "β",  ".",    ", ", ":",   "'",   "-",   "1",     "_",  "(",      "\r",
                                  "\n", "\r\n", "x.", "a, ", ";",   "中",  "😀",    "\t", "\u00a0", "İ",
                                  "!",  "?",    "\"", "/",   "a.b", "1,5", "\u200b"};
    // "a." ends in a mark and "b ab" spans two words, so a value's own edges need not be letters.
    const std::string values[] = {"a", "ab", "ba", "ss", "ue", "aaba", "b ab", "a.", "1", "a1"};
    std::mt19937 random(11);
    Engine::TextFolder folder;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (auto length = random() % 40; length > 0; --length)
            text += pieces[random() % std::size(pieces)];
        // One folding serves all the values and ways of matching below.
        const std::string folded(folder.fold(text));
        for (const std::string& value : values) {
            for (const Comparison comparison : {Comparison::Contains, Comparison::WordBeginsWith}) {
                // Both sides ask the same question, of the raw text and of the folded one. For
                // "ss" in the text "ß", the left side folds as it matches, while the right reads
                // "ss" as it stands; both must find a whole word.
                for (const bool whole : {false, true}) {
                    // Matching case, the folded text is read as it is, and its words by the text's rules.
                    ASSERT_EQ(matches(value, text, whole, comparison),
                              matches(value, folded, whole, comparison, true))
                        << value << (whole ? " as a word" : "") << " in " << text;
                }
            }
        }
    }
}
