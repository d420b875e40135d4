/*
 * Checks the edits that change a field over a whole list of records: replacing text, changing the
 * reference type, inserting, clearing, changing case, and moving or copying between fields. The
 * tests of ReplaceMatches work on a styled text alone, while the rest call the database extension
 * on a test library and compare its status and count with the texts stored and with what a
 * listener heard. A change of many records is stored aside: the library shows it at once, and the
 * file has it later, in one transaction. Tests that read the file therefore wait for the change
 * aside to end. The scripted progress objects serve to cancel a change, or to let something else
 * happen while it is worked out.
 */
#include "StoreTest.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordDraft.h"
#include "engine/core/RecordView.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/FieldEdits.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/Connection.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "services/IWordListService.h"
#include "support/AlertScript.h"
#include "support/HeldPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using Replacement = IDatabaseExtension::Replacement;
using FieldChange = IDatabaseExtension::FieldChange;
using FieldMove = IDatabaseExtension::FieldMove;

namespace {

CStyledString Italic(const wchar_t* text)
{
    return CStyledString(text, {.face = Face::Italic});
}

// How the text to find is matched.
struct Matching {
    bool matchCase = false;
    bool wholeWords = false;
    // The replacement takes the capitals of the text it replaces: with "cat" to "dog", CAT becomes
    // DOG and cAt becomes dOg.
    bool retainCapitalisation = false;
};

// Takes the new text as a styled one, so that a plain literal and Italic() both serve, and turns
// it into the form that the service reads.
Replacement Replacing(const char* find, const CStyledString& by, Matching matching = {})
{
    return {.matchCase = matching.matchCase,
            .wholeWords = matching.wholeWords,
            .retainCapitalisation = matching.retainCapitalisation,
            .find = find,
            .replacement = ToServiceText(by)};
}

} // namespace

// Each row is text, rules, expected text and expected count, run on a styled text without a
// library.
TEST(FieldEdits, ReplacesMatchesByTheChosenRules)
{
    // With whole words, an apostrophe or a digit beside the match makes it part of a longer word,
    // so "can't", "l'cell" and "cell2" stay. Text to find that is no word itself, such as a space
    // or a hyphen, is found anywhere. Matches don't overlap and are taken from the left, so "aaa"
    // with "aa" to "b" gives "ba". A percent sign with a digit has no special meaning in either
    // text.
    const struct {
        const wchar_t* text;
        Replacement how;
        const wchar_t* expected;
        // Counts the matches whose text changed: replacing "cell" by "cell" in "Cell and cell"
        // counts 1, for the capital, and not 2.
        int count;
    } cases[] = {
        {L"Cat and cat", Replacing("cat", L"dog"), L"dog and dog", 2},
        {L"Cat and cat", Replacing("cat", L"dog", {.matchCase = true}), L"Cat and dog", 1},
        {L"cats concatenate cat", Replacing("cat", L"dog", {.wholeWords = true}), L"cats concatenate dog", 1},
        {L"cell death", Replacing(" ", L"_", {.wholeWords = true}), L"cell_death", 1},
        {L"x-ray x - ray", Replacing("-", L"+", {.wholeWords = true}), L"x+ray x + ray", 2},
        {L"can't can", Replacing("can", L"may", {.wholeWords = true}), L"can't may", 1},
        {L"l'cell cell2 (cell)", Replacing("cell", L"wall", {.wholeWords = true}), L"l'cell cell2 (wall)", 1},
        {L"Cat, CAT, cat, cAt", Replacing("cat", L"dog", {.retainCapitalisation = true}),
         L"Dog, DOG, dog, dOg", 4},
        {L"DNA repair", Replacing("dna", L"rna", {.retainCapitalisation = true}), L"RNA repair", 1},
        {L"no match", Replacing("xyz", L"dog"), L"no match", 0},
        {L"Cell and cell", Replacing("cell", L"cell"), L"cell and cell", 1},
        {L"aaa", Replacing("aa", L"b"), L"ba", 1},
        {L"100%20 done", Replacing("%20", L"%1"), L"100%1 done", 1},
    };
    for (const auto& [text, how, expected, count] : cases) {
        // ReplaceMatches edits the text that it is given, so each case starts from its own copy.
        CStyledString styled(text);
        EXPECT_EQ(Engine::ReplaceMatches(styled, how), count) << Common::ToUTF8(text);
        EXPECT_EQ(styled.text(), expected);
    }
}

TEST(FieldEdits, ReplacementKeepsTheStylesAroundIt)
{
    // A plain replacement takes the style of what it replaces; a styled one brings its own.
    CStyledString text = CStyledString(L"In ") + Italic(L"Escherichia coli") + CStyledString(L" cells");
    EXPECT_EQ(Engine::ReplaceMatches(text, Replacing("coli", L"albicans")), 1);
    EXPECT_EQ(text, CStyledString(L"In ") + Italic(L"Escherichia albicans") + CStyledString(L" cells"));

    CStyledString plain(L"see Nature now");
    EXPECT_EQ(Engine::ReplaceMatches(plain, Replacing("Nature", Italic(L"Science"))), 1);
    EXPECT_EQ(plain, CStyledString(L"see ") + Italic(L"Science") + CStyledString(L" now"));
}

// Covers what a replacement leaves alone: another field of the same record, and a record outside
// the list that would match. The listener shows how many records were stored, which differs from
// the number of replacements.
TEST(FieldEdits, ReplaceTouchesOnlyTheListAndCountsInOneChange)
{
    TestLibrary library;
    const auto listener = CreateInstance<Listener>();
    const RecordId a = library.add({{Field::Title, L"Cell death"}, {Field::Notes, L"cell"}});
    const RecordId b = library.add({{Field::Title, L"Nothing here"}});
    const RecordId c = library.add({{Field::Title, L"Cell cell"}});
    library->AddNotifyCallback(listener);

    std::int64_t replaced = 0;
    ASSERT_OK(GetDatabaseExtension()->ReplaceFieldText(
        *ListOf({a, b}), Field::Title, Replacing("cell", L"tissue", {.retainCapitalisation = true}), nullptr,
        replaced));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(TextOf(a, Field::Title), "Tissue death");
    EXPECT_EQ(TextOf(a, Field::Notes), "cell");
    EXPECT_EQ(TextOf(c, Field::Title), "Cell cell");
    // Only the record that changed is stored, and the change is heard once.
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1 -0"));

    // The two fields passed here aren't those that change: the replacement reaches the notes and
    // the title, which aren't among them.
    const Field links[] = {Field::FileAttachments, Field::Figure};
    ASSERT_OK(GetDatabaseExtension()->ReplaceAnyFieldText(*library.all(), links, Replacing("cell", L"x"),
                                                          nullptr, replaced));
    // One in the notes of the first record and two in the title of the third. The first record's
    // title no longer holds "cell" after the change above. The count is set anew by each call, not
    // added to, or it would be 4 here.
    EXPECT_EQ(replaced, 3);
    EXPECT_EQ(TextOf(a, Field::Notes), "x");
    EXPECT_EQ(TextOf(c, Field::Title), "x x");
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~2 -0"));

    // An empty text to find is refused, as it would match everywhere.
    EXPECT_EQ(GetDatabaseExtension()->ReplaceFieldText(*library.all(), Field::Title, Replacing("", L"x"),
                                                       nullptr, replaced),
              Status::NullParameter);
}

// The list holds a record of each type, so the type to change from has to pick the one that
// changes.
TEST(FieldEdits, ChangeReferenceTypeChangesOnlyThatType)
{
    TestLibrary library;
    const RecordId book = library.add({{Field::Title, L"A"}}, RefType::Book);
    const RecordId article = library.add({{Field::Title, L"B"}}, RefType::JournalArticle);
    std::int64_t changed = 0;
    ASSERT_OK(GetDatabaseExtension()->ChangeReferenceType(*library.all(), RefType::Book, RefType::Thesis,
                                                          nullptr, changed));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(RecordOf(book).GetReferenceType(), RefType::Thesis);
    EXPECT_EQ(RecordOf(article).GetReferenceType(), RefType::JournalArticle);
}

// Each case runs in a library of its own with two records, one titled "abc" and one that has notes
// but no title. The second shows what an edit makes of an empty field.
TEST(FieldEdits, ChangeFieldEditsEachRecordAndCountsThoseChanged)
{
    using Edit = FieldChange::Edit;
    // The space asked for is added even where the title is empty, so the second record gets " X"
    // or "X ". This differs from a move between fields, which adds a space only between two texts.
    const struct {
        FieldChange change;
        std::vector<std::string> titles;
        // An edit that leaves a field as it was doesn't count: clearing a title or changing its
        // case does nothing to the record without one, so these count 1.
        int changed;
    } cases[] = {
        // Of the titles.
        {{.edit = Edit::InsertAfter, .spaceBefore = true, .text = ToServiceText(L"X")}, {"abc X", " X"}, 2},
        {{.edit = Edit::InsertBefore, .spaceAfter = true, .text = ToServiceText(L"X")}, {"X abc", "X "}, 2},
        {{.edit = Edit::Replace, .text = ToServiceText(L"new")}, {"new", "new"}, 2},
        {{.edit = Edit::Clear}, {"", ""}, 1},
        {{.edit = Edit::ChangeCase, .textCase = int(Orvane::TextCases::Upper)}, {"ABC", ""}, 1},
    };
    // Bound by value, because the field is filled in below.
    for (auto [change, titles, expected] : cases) {
        change.field = Field::Title;
        TestLibrary library;
        library.add({{Field::Title, L"abc"}});
        library.add({{Field::Notes, L"n"}});
        int changed = 0;
        ASSERT_OK(GetDatabaseExtension()->ChangeField(*library.all(), change, nullptr, changed));
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(TextsOf(*library.all(), Field::Title), titles);
    }

    // Both texts keep their styles.
    TestLibrary library;
    const RecordId id = library.add({{Field::Title, L"plain"}});
    int changed = 0;
    const CStyledString bold(L"bold", {.face = Face::Bold});
    ASSERT_OK(GetDatabaseExtension()->ChangeField(
        *library.all(),
        {.field = Field::Title, .edit = Edit::InsertAfter, .spaceBefore = true, .text = ToServiceText(bold)},
        nullptr, changed));
    EXPECT_EQ(RecordOf(id).GetField(Field::Title), CStyledString(L"plain ") + bold);
}

// The phrases are found by their exact capitals. "New york" isn't the phrase "New York", so it
// follows the change of case, while the phrase beside it in the same title stays as it is. "DNA"
// and "pH" show the same for a phrase all in capitals and for one of mixed case.
TEST(FieldEdits, AChangeOfCaseLeavesThePhrasesOfTheChangeCaseListAsWritten)
{
    const auto list = Quillmark::IWordListService::List::ChangeCase;
    TestLibrary library;
    ASSERT_OK(GetWordListService()->SetWords(list, std::vector<std::string>{"DNA", "pH", "New York"}));
    const struct {
        Orvane::TextCases textCase;
        const wchar_t* title;
    } cases[] = {
        {Orvane::TextCases::Lower, L"the DNA of pH in new york and New York"},
        {Orvane::TextCases::Upper, L"THE DNA OF pH IN NEW YORK AND New York"},
        {Orvane::TextCases::Sentence, L"The DNA of pH in new york and New York"},
    };
    for (const auto& [textCase, title] : cases) {
        // Each case adds a fresh record and changes that one alone, so the titles changed before
        // don't matter.
        const RecordId id = library.add({{Field::Title, L"The DNA of pH in New york and New York"}});
        int changed = 0;
        ASSERT_OK(GetDatabaseExtension()->ChangeField(
            *ListOf({id}),
            {.field = Field::Title, .edit = FieldChange::Edit::ChangeCase, .textCase = int(textCase)},
            nullptr, changed));
        EXPECT_EQ(RecordOf(id).GetField(Field::Title).text(), title);
    }
    // The words are set through the service and not through the library made here, so the test
    // puts the default ones back itself.
    ASSERT_OK(GetWordListService()->SetWords(list, GetWordListService()->GetDefaultWords(list)));
}

// Each case has three records: one with both notes and keywords, one with notes alone and one with
// keywords alone. The expected lists follow that order.
TEST(FieldEdits, MoveAndCopyFields)
{
    using Place = FieldMove::Place;
    // A space goes in only where both texts exist: "k" and "n" make "k n", but a record without
    // keywords just gets "n". Without the copy flag the source is emptied.
    const struct {
        FieldMove move;
        std::vector<std::string> notes, keywords;
        // Replacing counts 3, since the third record's empty notes empty its keywords. With the
        // flag that skips empty sources that record stays as it is, and the count is 2.
        int changed;
    } cases[] = {
        // From the notes to the keywords.
        {{.place = Place::After}, {"", "", ""}, {"k n", "n", "k"}, 2},
        {{.place = Place::Before, .copy = true}, {"n", "n", ""}, {"n k", "n", "k"}, 2},
        // An empty source adds no space, and with the flag leaves the destination alone.
        {{.place = Place::Replace, .skipEmptySources = true}, {"", "", ""}, {"n", "n", "k"}, 2},
        {{.place = Place::Replace}, {"", "", ""}, {"n", "n", ""}, 3},
    };
    // Copied so that the source and destination can be set once for all the cases.
    for (auto [move, notes, keywords, expected] : cases) {
        move.source = Field::Notes;
        move.destination = Field::Keywords;
        SCOPED_TRACE(int(move.place));
        TestLibrary library;
        library.add({{Field::Notes, L"n"}, {Field::Keywords, L"k"}});
        library.add({{Field::Notes, L"n"}});
        library.add({{Field::Keywords, L"k"}});
        int changed = 0;
        ASSERT_OK(GetDatabaseExtension()->MoveField(*library.all(), move, nullptr, changed));
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(TextsOf(*library.all(), Field::Notes), notes);
        EXPECT_EQ(TextsOf(*library.all(), Field::Keywords), keywords);
    }

    TestLibrary library;
    const RecordId id = library.add({{Field::Label, L"x"}});
    // Holds the same text in both fields, so copying the one over the other changes nothing. The
    // first record has no notes, so its label is emptied, and it is the one that counts.
    const RecordId same = library.add({{Field::Label, L"x"}, {Field::Notes, L"x"}});
    int changed = 0;
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *library.all(),
        {.source = Field::Notes, .destination = Field::Label, .place = Place::Replace, .copy = true}, nullptr,
        changed));
    EXPECT_EQ(changed, 1) << "a copy of what it holds is no change";
    EXPECT_EQ(TextOf(id, Field::Label), "");
    EXPECT_EQ(TextOf(same, Field::Label), "x");
    // The record's number can be read as a source and comes out as its digits.
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *library.all(),
        {.source = Field::RecordNumber, .destination = Field::Label, .place = Place::Replace, .copy = true},
        nullptr, changed));
    EXPECT_EQ(TextOf(id, Field::Label), std::to_string(id.number));
    // Without the copy flag the move would have to empty the record's number, so it is refused.
    EXPECT_EQ(GetDatabaseExtension()->MoveField(*library.all(), {Field::RecordNumber, Field::Label}, nullptr,
                                                changed),
              Status::NotFound);
}

// Two ways to fail: a cancel halfway, and a move from a field to itself.
TEST(FieldEdits, AFailedChangeLeavesEveryRecord)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 5);
    // Goes on while fewer than three are done, so the change of five records is cancelled after it
    // has begun. The text checked is the fifth record's.
    const auto cancelling = CreateInstance<ScriptedProgress>([](int done) { return done < 3; });
    int changed = 0;
    EXPECT_EQ(GetDatabaseExtension()->ChangeField(*records,
                                                  {.field = Field::Title, .edit = FieldChange::Edit::Clear},
                                                  cancelling.get(), changed),
              Status::Cancelled);
    EXPECT_EQ(TextOf(records->GetRecordID(4), Field::Title), "Record 5");
    EXPECT_EQ(GetDatabaseExtension()->MoveField(*records, {Field::Title, Field::Title}, nullptr, changed),
              Status::NotFound);
}

TEST(FieldEdits, ALongChangeLetsTheWindowAnswerAndACancelLeavesEveryRecord)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 3000);
    // As the window's progress does, each report serves the events that wait.
    int reports = 0;
    // The number of the report to cancel at. Reports are counted from 1, so 0 cancels none.
    int cancelAt = 0;
    const auto serving = CreateInstance<ScriptedProgress>([&](int) {
        QCoreApplication::processEvents();
        return ++reports != cancelAt;
    });
    bool changing = true;
    bool heardWhileChanging = false;
    // Notes whether the change was still running when the event loop came to the timer. Had no
    // events been served before the call returned, the flag would be false by then and the test
    // would fail. It fires once, so each run needs a new one.
    const auto postTimer = [&] { QTimer::singleShot(0, [&] { heardWhileChanging = changing; }); };
    std::int64_t replaced = 0;
    // Resets the flags and the count first and posts the timer before the call, so that the timer
    // is already waiting when the first report serves the events. The flag for a running change is
    // cleared as soon as the call returns.
    const auto replace = [&] {
        changing = true;
        heardWhileChanging = false;
        reports = 0;
        postTimer();
        const Status status = GetDatabaseExtension()->ReplaceFieldText(
            *records, Field::Title, Replacing("Record", L"Entry"), serving.get(), replaced);
        changing = false;
        return status;
    };

    // The search reports a few times for its chunks of records, and then they are stored aside.
    cancelAt = 10;
    EXPECT_EQ(replace(), Status::Cancelled);
    EXPECT_TRUE(heardWhileChanging);
    // Equal, and not merely at least: no report may follow the one that said to stop.
    EXPECT_EQ(reports, cancelAt);
    // All 3,000 are read, since a cancel that left only some of them changed would be missed by a
    // sample.
    for (const RecordId& id : records->GetRecordIDs())
        ASSERT_THAT(TextOf(id, Field::Title), testing::StartsWith("Record ")) << id.number;

    cancelAt = 0;
    // The same change again without a cancel, which also shows that the cancelled one left nothing
    // in its way. "Record" stands once in each title, hence 3,000.
    ASSERT_OK(replace());
    EXPECT_TRUE(heardWhileChanging);
    EXPECT_EQ(replaced, 3000);
    EXPECT_EQ(TextOf(records->GetRecordID(2999), Field::Title), "Entry 3000");
}

// A reference that leaves its place while a change of many is worked out, as the window is served after the
// search, fails the change, whether the list is of the library alone or holds some of its Trash: every record
// stays as it was. The Trash's references change with the others.
TEST(FieldEdits, AChangeOfManyFailsWhereAReferenceLeftItsPlaceMeanwhile)
{
    // Once the search has ended, the first time that the window is served moves a reference to the Trash.
    class Moving : public ScriptedProgress {
    public:
        // The first function answers the reports of progress, the second the checks for a cancel,
        // in which the window is served. The second uses members that are set up after the base
        // class, which works because it is called only once the change runs.
        explicit Moving(std::function<void()> move)
            : ScriptedProgress([](int) { return true; },
                               [this] {
                                   // The test of m_searched comes first, so m_moved isn't set
                                   // before the search has ended. From then on the exchange lets
                                   // the first check through and none after it, so the record is
                                   // moved once.
                                   if (m_searched && !std::exchange(m_moved, true))
                                       m_move();
                                   return true;
                               }),
              m_move(std::move(move))
        {
        }
        // Taken as the end of the search, since the records must be found in their places and only
        // afterwards lose one.
        void EndProgress() override { m_searched = true; }

    private:
        std::function<void()> m_move;
        bool m_searched = false, m_moved = false;
    };
    for (const bool withTrash : {false, true}) {
        TestLibrary library;
        std::vector<RecordId> ids = IdsOf(*AddNumbered(library, 3000));
        // A record in the Trash has another id than it had before, so the list takes the id that
        // the move returned.
        if (withTrash)
            ids.back() = Trash(library, {ids.back()})->GetRecordID(0);
        const FieldChange clear{.field = Field::Title, .edit = FieldChange::Edit::Clear};
        int changed = 0;
        // Moves the second record of the list, which lies between the two whose titles are read
        // afterwards.
        const auto moving = CreateInstance<Moving>([&] { Trash(library, {ids[1]}); });
        EXPECT_EQ(GetDatabaseExtension()->ChangeField(*ListOf(ids), clear, moving.get(), changed),
                  Status::NotFound)
            << withTrash;
        EXPECT_EQ(TextOf(ids[0], Field::Title), "Record 1") << withTrash;
        EXPECT_EQ(TextOf(ids.back(), Field::Title), "Record 3000") << withTrash;

        // With the missing record off the list, the same change succeeds. That leaves 2,999,
        // including the one in the Trash where there is one.
        ids.erase(ids.begin() + 1);
        ASSERT_OK(GetDatabaseExtension()->ChangeField(*ListOf(ids), clear, nullptr, changed));
        EXPECT_EQ(changed, 2999);
        EXPECT_EQ(TextOf(ids.back(), Field::Title), "") << withTrash;
    }
}

// More references than one statement notes for sync, bringing more new terms than one statement looks up: the
// change stores what changing each alone would, and a cancel while it works them out, the window being served
// between the pieces, leaves everything as it was.
TEST(FieldEdits, AChangeOfManyReferencesStoresWhatChangingEachAloneStores)
{
    // With five keywords each, the change brings 25,000 new terms.
    constexpr int kCount = 5000;
    // Makes five keywords separated by carriage returns: "old" and 7 give "old 7a" to "old 7e".
    // The last separator is taken off, so that no empty keyword follows.
    const auto keywordsOf = [](const wchar_t* word, int i) {
        std::wstring keywords;
        for (const wchar_t letter : std::wstring_view(L"abcde"))
            keywords += std::wstring(word) + L' ' + std::to_wstring(i) + letter + L'\r';
        keywords.pop_back();
        return keywords;
    };
    const auto fill = [&](TestLibrary& library) {
        std::vector<QMRecord> records;
        for (int i = 1; i <= kCount; ++i)
            records.push_back(
                MakeRecord({{Field::Title, L"Record"}, {Field::Keywords, keywordsOf(L"old", i)}}));
        return library.addAll(records);
    };
    // Gathers the first column as a set, so that two libraries compare equal whatever order their
    // rows come in.
    const auto column = [](TestLibrary& library, Engine::Sql sql) {
        std::set<std::string> texts;
        for (Engine::Rows rows = Engine::Library::Of(*library).sql().query(sql); rows.next();)
            texts.emplace(rows.text(0));
        return texts;
    };
    const auto terms = [&](TestLibrary& library) { return column(library, "SELECT text FROM term"); };
    // Writes each note for sync as one text. Of the time it keeps only whether there is one, since
    // the two libraries are changed at different moments and their times needn't agree.
    const auto notes = [&](TestLibrary& library) {
        return column(library, "SELECT record || ' ' || kind || ' ' || actions || ' ' || revision || ' ' || "
                               "(changed_at > 0) FROM sync_item");
    };

    // The model to compare with: the same records, edited one after another in a single
    // transaction. The keywords are made from each record's number, which works because the
    // numbers run from 1 in the order of adding, as the counter in fill does.
    TestLibrary alone;
    const auto aloneRecords = fill(alone);
    {
        Engine::Library& store = Engine::Library::Of(*alone);
        Engine::Transaction transaction(store);
        for (const RecordId& id : aloneRecords->GetRecordIDs()) {
            store.records().edit(
                transaction, id.number, Engine::TermUpdate::Changed, [&](Engine::RecordDraft& record) {
                    record.setText(Field::Keywords, Common::ToUTF8(keywordsOf(L"new", id.number)));
                });
        }
        transaction.commit();
    }

    TestLibrary library;
    const auto records = fill(library);
    // Kept from before the change, to show that a cancel leaves no terms or notes behind.
    const std::set<std::string> termsBefore = terms(library);
    const std::set<std::string> notesBefore = notes(library);
    int checks = 0;
    int cancelAt = 0;
    // Reports of progress always go on. The second function serves the events, counts the checks
    // and can cancel at a chosen one.
    const auto serving = CreateInstance<ScriptedProgress>([](int) { return true; },
                                                          [&] {
                                                              QCoreApplication::processEvents();
                                                              return ++checks != cancelAt;
                                                          });
    // Counts the checks of each run from 0, so cancelAt means the same for every run.
    const auto replace = [&] {
        checks = 0;
        std::int64_t replaced = 0;
        const Status status = GetDatabaseExtension()->ReplaceFieldText(
            *records, Field::Keywords, Replacing("old", L"new"), serving.get(), replaced);
        return std::pair(status, replaced);
    };
    // The window is served once the change is worked out; its terms are gathered as the records are stored,
    // aside.
    for (const int cancelled : {1}) {
        cancelAt = cancelled;
        EXPECT_EQ(replace().first, Status::Cancelled) << cancelled;
        // The last record of the list, whose number is kCount.
        EXPECT_EQ(TextOf(records->GetRecordID(kCount - 1), Field::Keywords),
                  Common::ToUTF8(keywordsOf(L"old", kCount)));
        EXPECT_EQ(terms(library), termsBefore);
        EXPECT_EQ(notes(library), notesBefore);
    }

    cancelAt = 0;
    // Each of the five keywords of a record holds "old" once, so 5,000 records make 25,000
    // replacements.
    EXPECT_EQ(replace(), std::pair(Status::Ok, std::int64_t{5 * kCount}));
    EXPECT_GE(checks, 1);
    // The terms and notes are read from the tables by SQL, and these have the change only once it
    // is stored. Without the wait the comparison could see the state before it.
    Engine::Library::Of(*library).awaitChangeAside();
    for (const RecordId& id : records->GetRecordIDs())
        ASSERT_EQ(TextOf(id, Field::Keywords), Common::ToUTF8(keywordsOf(L"new", id.number))) << id.number;
    // The 25,000 old terms stay in the list beside the 25,000 new ones.
    EXPECT_EQ(terms(library).size(), 10u * kCount);
    EXPECT_EQ(terms(library), terms(alone));
    EXPECT_EQ(notes(library), notes(alone));
}

// The threads that revise a large change ahead of its connection hand it the pages that they read; another
// connection changes the other records of those pages between the changes, and checkpoints put the log into
// the file and start it again meanwhile. Every record holds what each change made of it.
TEST(FieldEdits, ChangesAsideAndAnotherConnectionsOfTheSamePagesAllStay)
{
    // The change under test edits the even records while the other thread edits the odd ones,
    // which lie on the same pages. A page written back from an old reading would undo the other
    // side's edit, and the last loop would find it.
    TestLibrary library;
    constexpr int kCount = 12000;
    constexpr int kRounds = 4;
    constexpr std::size_t kNotes = 200; // Some ten records a page.
    const auto all = AddNumbered(library, kCount, kNotes);
    // 6,000 of them, which the four rounds change each time.
    std::vector<RecordId> even;
    for (const RecordId& id : all->GetRecordIDs())
        if (id.number % 2 == 0)
            even.push_back(id);
    std::atomic<bool> ending = false;
    std::atomic<int> renamed = 0;
    // The odd records' titles, "Record N" to "Recurd N", sixty scattered over the file at a time.
    std::thread other([&, path = library.path()] {
        Engine::Connection sql(path, Engine::Connection::Mode::ReadWrite);
        // Its commits wait for no disk: a change aside waits 2 s at most for the write lock that this holds,
        // and a busy disk may take longer to flush a commit.
        sql.execute("PRAGMA synchronous = OFF");
        int refused = 0;
        // Each pass takes every 200th number from an odd start: the first takes 1, 201 and so on
        // to 11801, the last 199 to 11999. That is 60 records a pass, and the hundred passes
        // together take each odd record once.
        for (int first = 0; first < 100; ++first) {
            const Status status = Engine::Guard([&] {
                // Takes the write lock before the bodies are read, so that none of them can change
                // between the reading and the update.
                sql.run("BEGIN IMMEDIATE");
                for (int number = 2 * first + 1; number <= kCount; number += 200) {
                    std::string body;
                    for (auto rows = sql.query("SELECT body FROM record_body WHERE number = ?", number);
                         rows.next();)
                        body = rows.text(0);
                    Engine::RecordDraft record(Engine::RecordView(number, body));
                    record.setText(Field::Title, "Recurd " + std::to_string(number));
                    body = record.pack();
                    sql.run("UPDATE record_body SET body = ? WHERE number = ?", Engine::Blob{body}, number);
                }
                sql.run("COMMIT");
            });
            // The transaction may not have begun at all, if the lock was refused, so the rollback
            // may fail too and its status is ignored. Up to 99 refusals repeat the same pass.
            // Beyond that a refused pass is given up, and the count of 100 checked after the
            // threads end shows it.
            if (status != Status::Ok) {
                (void)Engine::Guard([&] { sql.run("ROLLBACK"); });
                // Busy while a change aside is stored, for a while at most.
                if (++refused < 100)
                    --first;
                continue;
            }
            ++renamed;
            // Leaves the write lock free for a moment, so that the change aside can get its turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread checkpoints([&, path = library.path()] {
        Engine::Connection sql(path, Engine::Connection::Mode::ReadWrite);
        // Runs until all else is done. A passive checkpoint doesn't wait for readers or writers
        // but copies what it can, so a failure here is of no account.
        while (!ending) {
            (void)Engine::Guard([&] { sql.run("PRAGMA wal_checkpoint(PASSIVE)"); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The last value makes it a copy, so the title stays and the notes grow by one title in each
    // round.
    const FieldMove copyTitle{Field::Title, Field::Notes, FieldMove::Place::After, true};
    for (int round = 0; round < kRounds; ++round) {
        int changed = 0;
        EXPECT_EQ(GetDatabaseExtension()->MoveField(*ListOf(even), copyTitle, nullptr, changed), Status::Ok);
        EXPECT_EQ(changed, kCount / 2);
        // Each round is stored before the next begins. The events are served meanwhile, with a
        // wait of at most 10 ms, so the loop doesn't spin.
        while (Engine::Library::Of(*library).isChangingAside())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // The checkpoints are stopped last, so that they go on for as long as either side still
    // writes.
    other.join();
    ending = true;
    checkpoints.join();
    ASSERT_EQ(renamed, 100);

    // Closes and opens the library, so that the texts below come from the file.
    library.reopen();
    for (const RecordId& id : all->GetRecordIDs()) {
        const std::string number = std::to_string(id.number);
        if (id.number % 2 == 1) {
            ASSERT_EQ(TextOf(id, Field::Title), "Recurd " + number);
            continue;
        }
        // Two hundred letters and then the title once a round: the notes of record 42 end in "
        // Record 42" four times and have 240 characters. A lost round would leave them shorter, a
        // repeated one longer.
        std::string notes(kNotes, 'n');
        for (int round = 0; round < kRounds; ++round)
            notes += " Record " + number;
        ASSERT_EQ(TextOf(id, Field::Title), "Record " + number);
        ASSERT_EQ(TextOf(id, Field::Notes), notes);
    }
}

// Both changes must pair each record with its own text and not with the one at the same position
// of a sorted list.
TEST(FieldEdits, AListInAnyOrderChangesEachRecordByItsOwnText)
{
    TestLibrary library;
    // Enough that the scan places them by their numbers; the list holds every other record.
    const auto all = AddNumbered(library, 6000);
    // The records at even positions, which have the odd numbers 1 to 5999. Reversed, and with two
    // swapped, their order is neither rising nor falling.
    std::vector<RecordId> scattered;
    for (std::size_t i = 0; i < all->GetRecordIDs().size(); i += 2)
        scattered.push_back(all->GetRecordIDs()[i]);
    std::ranges::reverse(scattered);
    std::swap(scattered[10], scattered[2000]);

    int changed = 0;
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *ListOf(scattered), {Field::Title, Field::Notes, IDatabaseExtension::FieldMove::Place::Replace, true},
        nullptr, changed));
    EXPECT_EQ(changed, 3000);
    std::int64_t replaced = 0;
    // Works on the text that the copy has just put into the notes, so a wrong pairing in either
    // step shows in the check below.
    ASSERT_OK(GetDatabaseExtension()->ReplaceFieldText(*ListOf(scattered), Field::Notes,
                                                       Replacing("Record", L"Copy"), nullptr, replaced));
    EXPECT_EQ(replaced, 3000);
    for (std::size_t i = 0; i < all->GetRecordIDs().size(); ++i) {
        const RecordId id = all->GetRecordIDs()[i];
        // Position i holds record i + 1, so position 4 must read "Copy 5". The odd positions
        // weren't in the list, and their notes stay empty.
        EXPECT_EQ(TextOf(id, Field::Notes), i % 2 == 0 ? "Copy " + std::to_string(i + 1) : "") << i;
    }
}

// Stored aside, a change of many revises each record from what the change worked out for it, without a draft
// of the record: each must come out as the same change of a few, made on drafts, leaves it, styles, empty
// texts that another program packed and the notes for sync alike.
TEST(FieldEdits, AChangeOfManyStoresEachRecordAsAChangeOfAFew)
{
    // A quarter of them, or more, change in each: in parts of a fifth, none goes aside.
    constexpr int kCount = 4800;
    // The whole list has at least 1,200 records to change, while a part has 960 at most, so the
    // limit has to lie above 960 and be no more than 1,200. If it moves out of that range, kCount
    // must follow.
    static_assert(std::size_t{kCount / 4} >= Engine::RecordStore::kStoredAsideFrom &&
                  std::size_t{kCount / 5} < Engine::RecordStore::kStoredAsideFrom);
    // Four kinds of record, 1,200 of each: three made in the usual way, with styled and plain
    // texts in differing fields, and one packed by hand.
    const auto fill = [](TestLibrary& library) {
        std::vector<QMRecord> records;
        for (int i = 0; i < kCount / 4; ++i) {
            const std::wstring n = std::to_wstring(i);
            records.push_back(MakeRecord({{Field::Title, Italic(L"Styled ") + CStyledString(n)},
                                          {Field::Label, L"L" + n},
                                          {Field::Custom5, L"five " + n}}));
            records.push_back(MakeRecord(
                {{Field::Title, L"Plain " + n}, {Field::Custom5, L"five " + n}, {Field::Custom6, L"six"}}));
            records.push_back(MakeRecord({{Field::Label, Italic(L"l")}, {Field::Custom6, L"six " + n}}));
        }
        library.addAll(records);
        // Packed by another program, with empty texts that a draft doesn't keep.
        Engine::Library& store = Engine::Library::Of(*library);
        Engine::Transaction transaction(store);
        for (int i = 0; i < kCount / 4; ++i) {
            const std::string title = "Packed " + std::to_string(i);
            std::vector<Engine::RecordView::Value> values = {
                {Field::Title, title, {}}, {Field::Label, {}, {}}, {Field::Custom5, {}, {}}};
            // Puts the values in the order of their fields' numbers before they are packed, so the
            // list above needn't know that order.
            std::ranges::sort(values, {}, &Engine::RecordView::Value::field);
            store.records().insertPacked(transaction, Engine::RecordView::Pack(gDefaultRefType, 1, 1, values),
                                         Engine::TermUpdate::No);
        }
        transaction.commit();
        return library.all();
    };
    // Each record's type, whether the change updated it, and its fields; and its note for sync.
    const auto stored = [](TestLibrary& library, const IRecordList& records,
                           const std::vector<std::int64_t>& was) {
        std::vector<std::string> rows;
        Engine::Library& store = Engine::Library::Of(*library);
        // The bytes are read from the store itself, so a change still on its way has to be there
        // first.
        store.awaitChangeAside();
        for (std::size_t i = 0; i < records.GetRecordIDs().size(); ++i) {
            const int number = records.GetRecordIDs()[i].number;
            const std::string bytes = store.records().bytesOf(number);
            const Engine::RecordView record(number, bytes);
            // Tells whether the date of the update moved, not what it is, since the two libraries
            // are changed at different times. The earlier dates are in the order of the records,
            // so the same index serves both.
            std::string row =
                std::to_string(int(record.type())) + (record.updated() == was[i] ? " same" : " updated");
            // The styles go in as a hash, which is enough to tell two records apart and keeps a
            // failure readable.
            for (const auto& value : record.values())
                row += ' ' + std::to_string(int(value.field)) + '=' + std::string(value.text) + '/' +
                       std::to_string(std::hash<std::string_view>{}(value.styles));
            for (Engine::Rows notes = store.sql().query(
                     "SELECT actions || ' ' || revision FROM sync_item WHERE record = ?", number);
                 notes.next();)
                row += " note " + std::string(notes.text(0));
            rows.push_back(std::move(row));
        }
        return rows;
    };
    // Read before the change, as the dates that stored() compares with.
    const auto updatedOf = [](TestLibrary& library, const IRecordList& records) {
        std::vector<std::int64_t> updated;
        for (const RecordId& id : records.GetRecordIDs())
            updated.push_back(
                Engine::RecordView(id.number, Engine::Library::Of(*library).records().bytesOf(id.number))
                    .updated());
        return updated;
    };
    using Change = std::function<void(const IRecordList&)>;
    // The change is captured by value, as the function outlives this call and is run once for the
    // whole list and five times for the parts. An error is thrown, so a failed change can't pass
    // for one that did nothing.
    const auto changeField = [](FieldChange change) {
        return Change([change](const IRecordList& records) {
            int changed = 0;
            ThrowOnError(GetDatabaseExtension()->ChangeField(records, change, nullptr, changed));
        });
    };
    const auto moveField = [](FieldMove move) {
        return Change([move](const IRecordList& records) {
            int changed = 0;
            ThrowOnError(GetDatabaseExtension()->MoveField(records, move, nullptr, changed));
        });
    };
    const Field noLinks[] = {Field::FileAttachments, Field::Figure};
    // Each must change enough records to go aside. The least obvious is the last: of the numbers 0
    // to 1199, 471 have a 1 in them, and each of the four kinds holds its number in some text, so
    // 1,884 records change.
    const std::pair<const char*, Change> changes[] = {
        {"insert after",
         changeField({Field::Label, FieldChange::Edit::InsertAfter, 0, true, false, ToServiceText(L"x")})},
        {"clear", changeField({Field::Label, FieldChange::Edit::Clear})},
        {"replace styled", changeField({Field::Custom5, FieldChange::Edit::Replace, 0, false, false,
                                        ToServiceText(Italic(L"five 1"))})},
        {"move after", moveField({Field::Label, Field::Custom5, FieldMove::Place::After})},
        {"copy over", moveField({Field::Custom5, Field::Custom6, FieldMove::Place::Replace, true})},
        {"copy the title before", moveField({Field::Title, Field::Label, FieldMove::Place::Before, true})},
        {"any field", Change([&](const IRecordList& records) {
             std::int64_t replaced = 0;
             ThrowOnError(GetDatabaseExtension()->ReplaceAnyFieldText(
                 records, noLinks, Replacing("1", L"one"), nullptr, replaced));
         })},
    };
    for (const auto& [name, change] : changes) {
        TestLibrary aside, few;
        const auto many = fill(aside);
        const auto inParts = fill(few);
        const auto wasAside = updatedOf(aside, *many);
        const auto wasFew = updatedOf(few, *inParts);
        // Dates of a second later than what the records were added with.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(1000 - QDateTime::currentMSecsSinceEpoch() % 1000));
        change(*many);
        // Makes sure that the two libraries really took different ways. Without it the test could
        // compare two changes of a few with each other.
        EXPECT_TRUE(Engine::Library::Of(*aside).isChangingAside()) << name;
        const auto ids = inParts->GetRecordIDs();
        // The parts start at 0, 960, 1920, 2880 and 3840. The smaller of the two ends keeps the
        // last one within the list.
        for (std::size_t start = 0; start < ids.size(); start += kCount / 5)
            change(*ListOf(
                std::vector(ids.begin() + start, ids.begin() + std::min(ids.size(), start + kCount / 5))));
        EXPECT_EQ(stored(aside, *many, wasAside), stored(few, *inParts, wasFew)) << name;
    }
}

// A change of many, each record its own, is the library's at once: what reads the records finds each changed,
// though the file has the records, and the terms that they bring to the term lists, only once they are
// stored, aside, both in one transaction. Should that fail, neither is there, the records are as they were,
// the listeners hear so, and the user is told.
// The writer begins to store a change of many while it is worked out: cancelled then, nothing of it stays;
// where few records take it, it is stored as a change of a few, in one transaction, and nothing of what the
// writer began stays, each record noted once for sync.
TEST(FieldEdits, AChangeOfManyThatFewTakeIsStoredAsAChangeOfAFew)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 1500);
    const std::span<const RecordId> ids = records->GetRecordIDs();
    int changed = 0;
    // Fills the field in the first hundred records alone, so a later clearing over all 1,500 has
    // just those to change.
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *ListOf(std::vector(ids.begin(), ids.begin() + 100)),
        {Field::Title, Field::Custom3, FieldMove::Place::Replace, true}, nullptr, changed));
    ASSERT_EQ(changed, 100);
    Engine::Library& store = Engine::Library::Of(*library);
    // Sorted by record, so that a revision has the same index as its record in the list. The check
    // of the sizes below confirms that there is one note for each.
    const auto revisions = [&] {
        std::vector<std::int64_t> revision;
        for (Engine::Rows rows =
                 store.sql().query("SELECT revision FROM sync_item WHERE kind = 1 ORDER BY record");
             rows.next();)
            revision.push_back(rows.integer(0));
        return revision;
    };
    const std::vector<std::int64_t> before = revisions();
    ASSERT_EQ(before.size(), ids.size());

    // Cancelled while it is worked out, it leaves every record and note.
    const auto cancelling = CreateInstance<ScriptedProgress>([](int) { return false; });
    EXPECT_EQ(GetDatabaseExtension()->ChangeField(*records, {Field::Custom3, FieldChange::Edit::Clear},
                                                  cancelling.get(), changed),
              Status::Cancelled);
    EXPECT_FALSE(store.isChangingAside());
    EXPECT_EQ(revisions(), before);
    EXPECT_EQ(TextOf(ids[7], Field::Custom3), "Record 8");

    ASSERT_OK(GetDatabaseExtension()->ChangeField(*records, {Field::Custom3, FieldChange::Edit::Clear},
                                                  nullptr, changed));
    EXPECT_EQ(changed, 100);
    // Though the list is long enough to go aside, what counts in the end is the hundred that
    // changed, so all is stored when the call returns.
    EXPECT_FALSE(store.isChangingAside());
    const std::vector<std::int64_t> after = revisions();
    ASSERT_EQ(after.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The comparison adds 1 for the first hundred and 0 for the others. A record noted by the
        // writer and then again by the small change would have risen by 2.
        EXPECT_EQ(after[i], before[i] + (i < 100)) << i;
        EXPECT_EQ(TextOf(ids[i], Field::Custom3), "") << i;
    }
    // Reads once more from the file, and checks that the field the texts were copied from is
    // untouched.
    library.reopen();
    EXPECT_EQ(TextOf(ids[7], Field::Custom3), "");
    EXPECT_EQ(TextOf(ids[7], Field::Title), "Record 8");
}

TEST(FieldEdits, AChangeOfManyIsTheLibrarysAtOnceAndTheFilesOnceStoredOrUndone)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 1500);
    const RecordId some = records->GetRecordID(41);
    // The test makes sense only for a change that is large enough to be stored aside.
    ASSERT_GE(records->GetCount(), static_cast<int>(Engine::RecordStore::kStoredAsideFrom));
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    // A connection of its own sees what has been committed to the file, while TextOf asks the
    // library. The test compares the two views at the same moment.
    Engine::Connection file(library.path(), Engine::Connection::Mode::ReadOnly);
    const auto stored = [&](Engine::Sql sql) { return file.integer(sql).value_or(-1); };
    // A time later than that of any note so far. The loop below waits for the clock to reach it,
    // so that notes from this time on can only come from the change that follows.
    const std::int64_t since = stored("SELECT max(changed_at) FROM sync_item") + 1;
    while (QDateTime::currentMSecsSinceEpoch() < since) {
    }
    const FieldMove copyTitle{Field::Title, Field::Keywords, FieldMove::Place::Replace, true};

    // Holds the threads that would store the change, so that the state between the change and its
    // storing can be looked at for as long as needed.
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    int changed = 0;
    ASSERT_OK(GetDatabaseExtension()->MoveField(*records, copyTitle, nullptr, changed));
    EXPECT_EQ(changed, 1500);
    // The listener hears of the change as soon as it is made, while the file still has neither its
    // terms nor its notes, as the two zero counts below show.
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1500 -0"));
    EXPECT_EQ(TextOf(some, Field::Keywords), "Record 42");
    const Engine::Sql termsOf = "SELECT count(*) FROM term WHERE text LIKE ?";
    EXPECT_EQ(file.integer(termsOf, "Record %"), 0);
    const Engine::Sql notedSince = "SELECT count(*) FROM sync_item WHERE kind = 1 AND changed_at >= ?";
    EXPECT_EQ(file.integer(notedSince, since), 0);
    // Lets the storing run. The events are then served once, by which the library learns that it
    // has ended.
    pool.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Engine::Library::Of(*library).isChangingAside());
    EXPECT_EQ(file.integer(notedSince, since), 1500);
    EXPECT_EQ(file.integer(termsOf, "Record %"), 1500);
    // Storing changes nothing that the library hadn't already shown, so there is no second notice.
    EXPECT_THAT(listener->take(), IsEmpty());
    library.reopen();
    EXPECT_EQ(TextOf(some, Field::Keywords), "Record 42");

    // The reopening was heard as a close, and the listener has to be added again to hear the rest.
    EXPECT_THAT(listener->take(), ElementsAre("closed"));
    library->AddNotifyCallback(listener);
    // Catches the message that the user is shown when the storing fails, which is checked at the
    // end.
    AlertScript alerts;
    Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
    pool.emplace(*QThreadPool::globalInstance());
    // The second change adds the title to the keywords that the first one stored, so its text
    // differs from both earlier states and an undo can be told from a change that never happened.
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *records, {Field::Title, Field::Keywords, FieldMove::Place::After, true}, nullptr, changed));
    EXPECT_EQ(TextOf(some, Field::Keywords), "Record 42 Record 42");
    // Once the change has begun, before it is stored.
    other.run("BEGIN IMMEDIATE");
    // The storing now starts while the other connection has the write lock, so it can't begin to
    // write and must fail.
    pool.reset();
    // Until SQLite gives up waiting for the other connection.
    while (Engine::Library::Of(*library).isChangingAside())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Frees the lock only after the change has been given up. Freed earlier, it could let the
    // storing succeed.
    other.run("ROLLBACK");
    EXPECT_EQ(TextOf(some, Field::Keywords), "Record 42");
    // Two notices, each for all the records: one for the change and one for its undoing, so a view
    // that follows the listener shows the old texts again.
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1500 -0", "+0 ~1500 -0"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"Busy")));
    library.reopen();
    EXPECT_EQ(TextOf(some, Field::Keywords), "Record 42");
    // The pattern fits the doubled keyword and not the single one that the first change stored, so
    // 0 means that no term of the failed change reached the file.
    EXPECT_EQ(file.integer(termsOf, "Record % Record %"), 0);
}
