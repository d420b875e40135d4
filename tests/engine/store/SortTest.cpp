#include "engine/store/StoreTest.h"

#include "engine/core/RecordView.h"
#include "engine/query/SortOrder.h"
#include "engine/store/Library.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/search/SortSpec.h"
#include "services/IWordListService.h"
#include "support/AlertScript.h"
#include "support/HeldPool.h"
#include "support/engine/TestEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <filesystem>
#include <random>
#include <set>

namespace {

const std::string kLongTitle = "ice on northern lakes in the long winters of the years that followed";

std::string sortXml(std::initializer_list<SortSpec::SortItem> keys, const wchar_t* locale = L"en_US")
{
    SortSpec spec;
    spec.setLocale(locale);
    for (const auto& [field, ascending] : keys)
        spec.AppendField(field, ascending);
    return spec.GetXML();
}

CBasePtr<IRecordList> sorted(const IRecordList& records, const std::string& xml)
{
    CBasePtr<IRecordList> result;
    ThrowOnError(GetRecordListExtension()->Sort(records, xml, nullptr, result));
    return result;
}

Numbers sortedLibrary(const TestLibrary& library, const std::string& xml)
{
    CBasePtr<IRecordList> result;
    ThrowOnError(GetDatabaseExtension()->SortLibrary(*library, xml, nullptr, result));
    return NumbersOf(*result);
}

// What sorts of a library aside have told, in turn.
class SortsAside {
public:
    explicit SortsAside(const TestLibrary& library) : m_library(library) {}

    // Null for the whole library.
    void ask(const std::string& xml, CBasePtr<IRecordList> records = nullptr)
    {
        ASSERT_OK(GetDatabaseExtension()->SortAside(
            *m_library, std::move(records), xml, Quillmark::IDatabaseExtension::Aside::Yielding,
            [this](Status status, const CBasePtr<IRecordList>& sorted) {
                told.emplace_back(status, sorted ? NumbersOf(*sorted) : Numbers());
            }));
    }
    void waitFor(std::size_t count)
    {
        QElapsedTimer waiting;
        waiting.start();
        while (told.size() < count && waiting.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    std::vector<std::pair<Status, Numbers>> told;

private:
    const TestLibrary& m_library;
};

std::vector<QMRecord> titledAtRandom(int count)
{
    std::mt19937 random(7);
    std::vector<QMRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(MakeRecord({{Field::Title, L"Title " + std::to_wstring(random() % 2000)},
                                      {Field::Year, std::to_wstring(1900 + random() % 100)}}));
    return records;
}

} // namespace

TEST(Sort, OrdersEachKindOfFieldAsAReaderExpects)
{
    const struct {
        Field field;
        std::vector<std::string> ascending;
        const wchar_t* locale = L"en_US";
    } cases[] = {
        {Field::Title, {"", "apple", "Äpple", "The Banana", "\"Cherry\"", "A Date", "Zebra"}},
        {Field::Title, {"apple", "Zebra", "Äpple"}, L"sv_SE"},
        {Field::Year, {"", "987", "1999", "2001", "2001a", "in press"}},
        {Field::Volume, {"2", "9", "10", "10A", "100"}},
        {Field::Rating, {"", "20", "100"}},
        {Field::Author, {"Zoe Adams", "Li, Bo", "Li, Bo\rAdams, Zoe", "Li, Wei", "Liang, An", "Anna Young"}},
        // Lines broken either way, blank ones, and a name beyond ASCII.
        {Field::Author,
         {"Li, Bo\rAdams, Zoe", "Li, Bo\r\n \r\n Baker, Al",
          "Li, Bo\r\n\xC3\x87"
          "elik, Ay"}},
        // Alike far beyond the start of their keys.
        {Field::Title,
         {std::string(kLongTitle), "\xC3\x8D" + kLongTitle.substr(1), kLongTitle + " after",
          kLongTitle + " \xC3\xA4"
                       "fter",
          kLongTitle + " b"}},
        // Alike beyond what is compared, which ends inside a character of the first.
        {Field::Title, {std::string(255, 'a') + "\xC3\xA9t\xC3\xA9", std::string(255, 'a') + "f"}},
    };
    for (const auto& [field, ascending, locale] : cases) {
        TestLibrary library;
        for (auto text = ascending.rbegin(); text != ascending.rend(); ++text)
            library.add({{field, Common::UTF8ToWide(*text)}});
        const auto up = sorted(*library.all(), sortXml({{field, true}}, locale));
        EXPECT_EQ(TextsOf(*up, field), ascending);
        EXPECT_EQ(IdsOf(*sorted(*up, sortXml({{field, false}}, locale))), IdsOf(*library.all()));
    }
}

TEST(Sort, LaterKeysBreakTiesAndEqualRecordsKeepTheirOrder)
{
    TestLibrary library;
    const RecordId a = library.add({{Field::Year, L"2000"}, {Field::Title, L"a"}});
    const RecordId b = library.add({{Field::Year, L"2000"}, {Field::Title, L"ab"}});
    const RecordId c = library.add({{Field::Year, L"2000"}, {Field::Title, L"A"}});
    const RecordId d = library.add({{Field::Year, L"1990"}, {Field::Title, L"The Émile"}});
    const std::string byYear = sortXml({{Field::Year, true}, {Field::Title, false}});
    EXPECT_THAT(IdsOf(*sorted(*ListOf({c, a, b, d}), byYear)), ElementsAre(d, b, c, a));

    int row = -1;
    ASSERT_OK(GetRecordListExtension()->FindRow(*library.all(), sortXml({{Field::Title}}), "emi", row));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(GetRecordListExtension()->FindRow(*library.all(), byYear, "3", row), Status::NotFound);

    CBasePtr<IRecordList> sets, duplicates;
    ASSERT_OK(
        GetRecordListExtension()->FindDuplicates(*library.all(), byYear, true, nullptr, sets, duplicates));
    EXPECT_THAT(IdsOf(*sets), ElementsAre(a, c));
    EXPECT_THAT(IdsOf(*duplicates), ElementsAre(c));
    ASSERT_OK(
        GetRecordListExtension()->FindDuplicates(*library.all(), byYear, false, nullptr, sets, duplicates));
    EXPECT_EQ(sets->GetCount(), 0);

    // Titles alike beyond the start of their keys, and the year after them.
    const RecordId e = library.add({{Field::Year, L"2001"}, {Field::Title, Common::UTF8ToWide(kLongTitle)}});
    const RecordId f = library.add({{Field::Year, L"1999"}, {Field::Title, Common::UTF8ToWide(kLongTitle)}});
    EXPECT_THAT(IdsOf(*sorted(*ListOf({e, f, d}), sortXml({{Field::Title, true}, {Field::Year, true}}))),
                ElementsAre(d, f, e));
}

TEST(Sort, DuplicatesComeInSetsWhereTheirFirstMemberSorts)
{
    TestLibrary library;
    const auto titled = [&](const wchar_t* title) { return library.add({{Field::Title, title}}); };
    const RecordId b1 = titled(L"b"), a1 = titled(L"a"), c = titled(L"c"), b2 = titled(L"B"),
                   a2 = titled(L"a"), b3 = titled(L"b"), d = titled(L"d");
    CBasePtr<IRecordList> sets, duplicates;
    ASSERT_OK(GetRecordListExtension()->FindDuplicates(*ListOf({b2, d, a1, c, b1, a2, b3}),
                                                       sortXml({{Field::Title, false}}), true, nullptr, sets,
                                                       duplicates));
    // By title descending, and in the list's order within one title.
    EXPECT_THAT(IdsOf(*sets), ElementsAre(b2, b1, b3, a1, a2));
    EXPECT_THAT(IdsOf(*duplicates), ElementsAre(b1, b3, a2));
}

TEST(Sort, ALongListOfRecordsWithEqualKeysKeepsTheirOrder)
{
    // Long enough to be sorted in parts, on several threads.
    TestLibrary library;
    std::vector<QMRecord> records;
    for (int i = 0; i < 70'000; ++i)
        records.push_back(MakeRecord({{Field::Title, std::wstring(1, wchar_t(L'a' + i % 20))}}));
    std::vector<RecordId> list = IdsOf(*library.addAll(records));
    std::ranges::shuffle(list, std::mt19937(7));
    const auto titles = TextsOf(*ListOf(list), Field::Title);
    // By title, and in the list's order within one title.
    std::vector<RecordId> expected;
    for (const auto& title : std::set(titles.begin(), titles.end())) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (titles[i] == title)
                expected.push_back(list[i]);
        }
    }
    EXPECT_EQ(IdsOf(*sorted(*ListOf(list), sortXml({{Field::Title}}))), expected);
}

TEST(Sort, ManyRecordsAlikeBeyondTheStartOfTheirKeysAreOrderedByTheWholeKeys)
{
    // More than are ordered at a time, in five runs of titles alike at their start, each title twice.
    TestLibrary library;
    std::vector<QMRecord> records;
    for (int i = 0; i < 40'000; ++i) {
        const std::wstring title = std::wstring(1, wchar_t(L'k' + i % 5)) + L" " +
                                   Common::UTF8ToWide(kLongTitle) + L" " +
                                   std::to_wstring(100'000 + i * 7'919 % 20'000);
        records.push_back(MakeRecord({{Field::Title, title}}));
    }
    std::vector<RecordId> list = IdsOf(*library.addAll(records));
    std::ranges::shuffle(list, std::mt19937(7));
    const auto titles = TextsOf(*ListOf(list), Field::Title);
    // By title, and in the list's order within one title.
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < list.size(); ++i)
        order.emplace_back(titles[i], i);
    std::ranges::sort(order);
    std::vector<RecordId> expected;
    for (const auto& [title, i] : order)
        expected.push_back(list[i]);
    EXPECT_EQ(IdsOf(*sorted(*ListOf(list), sortXml({{Field::Title}}))), expected);
}

// As the library's records compare by their whole keys, equal ones by number, for the keys that people sort
// by, where many share their authors or one of them, their year, their journal or the start of their title.
// The first of many authors may fill the start of a key, or not, as one whose soft hyphens weigh nothing.
TEST(Sort, ALibrarysOrderIsThatOfItsRecordsWholeKeys)
{
    TestLibrary library;
    std::mt19937 random(11);
    const auto pick = [&](std::initializer_list<const wchar_t*> texts) {
        return std::wstring(texts.begin()[random() % texts.size()]);
    };
    std::vector<QMRecord> records;
    for (int i = 0; i < 3000; ++i) {
        std::wstring authors;
        for (std::size_t count = random() % 7; count-- > 0;) {
            authors +=
                pick({L"Li", L"Li Wei", L"Lindqvist", L"Ångström", L"Müller", L"Muller", L"van der Berg",
                      L"Østergaard", L"The Group,",
                      L"Li\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD"
                      L"\u00AD\u00AD\u00AD\u00AD\u00AD\u00AD\u00ADu"}) +
                L", " + pick({L"A.", L"Anna", L"Bo", L"Émile", L""}) + L"\r";
        }
        const std::wstring start = pick({L"", L"The ", L"Ä ", L"a "}) + Common::UTF8ToWide(kLongTitle);
        records.push_back(MakeRecord(
            {{Field::Author, authors},
             {Field::Year, pick({L"", L"987", L"1999", L"2000", L"2000a", L"in press"})},
             {Field::Title, random() % 3 ? start + L" " + pick({L"a", L"b", L"ä", L"2", L"10"}) : L"Ice"},
             {Field::SecondaryTitle,
              pick({L"Journal of Ice", L"journal of ice", L"Journal of Íce", L"Ice", L""})}}));
    }
    library.addAll(records);
    Engine::Library& stored = Engine::Library::Of(*library);
    const std::initializer_list<SortSpec::SortItem> specs[] = {
        {{Field::Author, true}},
        {{Field::Author, false}},
        {{Field::Year, true}, {Field::Author, true}},
        {{Field::Title, true}},
        {{Field::SecondaryTitle, true}, {Field::Year, false}, {Field::Title, true}},
    };
    for (const auto& keys : specs) {
        const std::string xml = sortXml(keys);
        const Engine::SortOrder order(xml);
        std::vector<std::pair<std::string, int>> whole;
        for (const int number : NumbersOf(*library.all()))
            whole.emplace_back(order.keyOf(Engine::RecordView(number, stored.records().bytesOf(number))),
                               number);
        std::ranges::sort(whole);
        Numbers expected;
        std::ranges::transform(whole, std::back_inserter(expected),
                               [](const auto& key) { return key.second; });
        EXPECT_EQ(sortedLibrary(library, xml), expected) << xml;
    }
}

TEST(Sort, OrderingRecordsAlikeBeyondTheStartOfTheirKeysServesTheWindowAndHearsACancel)
{
    TestLibrary library;
    std::vector<QMRecord> records;
    for (int i = 0; i < 3000; ++i)
        records.push_back(
            MakeRecord({{Field::Title, Common::UTF8ToWide(kLongTitle) + L" " + std::to_wstring(3000 - i)}}));
    const auto list = library.addAll(records);
    int checks = 0;
    bool cancelling = false;
    const auto progress = CreateInstance<ScriptedProgress>([](int) { return true; },
                                                           [&] {
                                                               ++checks;
                                                               return !cancelling;
                                                           });
    const auto sort = [&] {
        CBasePtr<IRecordList> result;
        const Status status =
            GetRecordListExtension()->Sort(*list, sortXml({{Field::Title}}), progress.get(), result);
        return std::pair(status, result);
    };

    cancelling = true;
    EXPECT_EQ(sort().first, Status::Cancelled);
    EXPECT_GT(checks, 0);
    cancelling = false;
    const auto [status, result] = sort();
    ASSERT_OK(status);
    EXPECT_EQ(result->GetRecordID(0), list->GetRecordID(2999));
    EXPECT_EQ(result->GetRecordID(2999), list->GetRecordID(0)) << "3000 comes after 2999, both cut short";
}

TEST(Sort, TheLibrarysOrderFollowsChangesReopeningAndStopWords)
{
    TestLibrary library;
    const std::string byTitle = sortXml({{Field::Title}});
    const RecordId first = library.add({{Field::Title, L"Mango"}}),
                   second = library.add({{Field::Title, L"Kiwi"}});
    library.add({{Field::Title, L"Zz Apple"}});
    EXPECT_THAT(sortedLibrary(library, byTitle), ElementsAre(2, 1, 3));

    library.add({{Field::Title, L"Lime"}});
    library.change(first, {{Field::Title, L"Fig"}});
    EXPECT_THAT(sortedLibrary(library, byTitle), ElementsAre(1, 2, 4, 3));
    Trash(library, {second});
    library.reopen();
    std::string remembered;
    ASSERT_OK(
        GetDatabaseExtension()->GetDatabaseProperty(*library, DatabaseProperty::LibrarySort, remembered));
    EXPECT_THAT(sortedLibrary(library, remembered), ElementsAre(1, 4, 3));

    const auto list = IWordListService::List::TitleStopWords;
    ASSERT_OK(GetWordListService()->SetWords(list, std::vector<std::string>{"zz"}));
    library.reopen(true);
    EXPECT_THAT(sortedLibrary(library, byTitle), ElementsAre(3, 1, 4));
    ASSERT_OK(GetWordListService()->SetWords(list, GetWordListService()->GetDefaultWords(list)));
}

// Whether a list shown is the library's kept order as it stands, told without making that order's ids: not
// one short of a record, with one more, in another order, or once a record has moved in the order since; a
// damaged record, which the order handed out leaves out, is left out of the comparison too.
TEST(Sort, TellsWhetherAListIsTheLibrarysKeptOrderAsItStands)
{
    TestLibrary library;
    std::vector<RecordId> added;
    for (const wchar_t* title : {L"Mango", L"Kiwi", L"Apple", L"Fig"})
        added.push_back(library.add({{Field::Title, title}}));
    const std::string byTitle = sortXml({{Field::Title}});
    const Engine::SortOrder order(byTitle);
    Engine::LibrarySort& sort = Engine::Library::Of(*library).sort();
    const auto inOrder = [&](std::initializer_list<int> indexes) {
        std::vector<RecordId> ids;
        for (const int index : indexes)
            ids.push_back(added[index]);
        return ids;
    };
    EXPECT_FALSE(sort.keeps(order, inOrder({2, 3, 1, 0}))) << "not yet sorted";
    sortedLibrary(library, byTitle);
    EXPECT_TRUE(sort.keeps(order, inOrder({2, 3, 1, 0})));
    EXPECT_FALSE(sort.keeps(Engine::SortOrder(sortXml({{Field::Title, false}})), inOrder({2, 3, 1, 0})));
    for (const auto& other :
         {inOrder({2, 3, 1}), inOrder({2, 3, 1, 0, 0}), inOrder({3, 2, 1, 0}), std::vector<RecordId>()})
        EXPECT_FALSE(sort.keeps(order, other)) << other.size();

    library.change(added[0], {{Field::Title, L"Banana"}});
    EXPECT_FALSE(sort.keeps(order, inOrder({2, 3, 1, 0})));
    EXPECT_TRUE(sort.keeps(order, inOrder({2, 0, 3, 1})));
    AlertScript alerts;
    Engine::Library::Of(*library).noteDamaged(added[3].number);
    EXPECT_TRUE(sort.keeps(order, inOrder({2, 0, 1})));
    EXPECT_FALSE(sort.keeps(order, inOrder({2, 0, 3, 1})));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

// A list of the library's records in the order that it keeps is picked out of that order by number, as it
// stands: a record changed since in its new place, a damaged one left out, and none that the list lacks.
TEST(Sort, PicksAListOutOfTheKeptOrderAsItStands)
{
    TestLibrary library;
    std::vector<RecordId> added;
    for (const wchar_t* title : {L"Mango", L"Kiwi", L"Apple", L"Fig", L"Cherry"})
        added.push_back(library.add({{Field::Title, title}}));
    const std::string byTitle = sortXml({{Field::Title}});
    const Engine::SortOrder order(byTitle);
    Engine::LibrarySort& sort = Engine::Library::Of(*library).sort();
    sortedLibrary(library, byTitle);
    const auto picked = [&](std::initializer_list<int> indexes) {
        std::vector<RecordId> ids;
        for (const int index : indexes)
            ids.push_back(added[index]);
        const Numbers numbers = NumbersOf(sort.sortedAmong(order, *Engine::NumberSet::Of(ids), ids.size()));
        Numbers expected;
        for (const RecordId& id : sort.sorted(order, nullptr)) {
            if (std::ranges::find(ids, id) != ids.end())
                expected.push_back(id.number);
        }
        EXPECT_EQ(numbers, expected);
        return numbers;
    };
    EXPECT_THAT(picked({0, 1, 3}), ElementsAre(added[3].number, added[1].number, added[0].number));
    library.change(added[0], {{Field::Title, L"Banana"}});
    EXPECT_THAT(picked({0, 1, 3}), ElementsAre(added[0].number, added[3].number, added[1].number));
    AlertScript alerts;
    Engine::Library::Of(*library).noteDamaged(added[3].number);
    EXPECT_THAT(picked({4, 3, 0, 1}), ElementsAre(added[0].number, added[4].number, added[1].number));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

// A field set in many records, stored aside, that no key of the library's order reads leaves the order as it
// was, and the next opening finds it: neither sorts afresh. One that a key reads, or the time of update that
// every change sets, lets go of it.
TEST(Sort, AFieldSetInManyThatNoKeyReadsLeavesTheLibrarysOrder)
{
    const struct {
        const char* name;
        std::initializer_list<SortSpec::SortItem> keys;
        Field set;
        bool afresh;
    } cases[] = {
        {"a label, by year and title", {{Field::Year}, {Field::Title}}, Field::Label, false},
        {"authors, by the first author", {{Field::FirstAuthor}, {Field::Title}}, Field::Author, true},
        {"the year, by year", {{Field::Year, false}}, Field::Year, true},
        {"a label, by the last update", {{Field::LastUpdated}, {Field::Title}}, Field::Label, true},
    };
    for (const auto& [name, keys, set, afresh] : cases) {
        SCOPED_TRACE(name);
        TestLibrary library;
        const auto ids = library.addAll(titledAtRandom(1500));
        const std::string xml = sortXml(keys);
        ASSERT_OK(GetDatabaseExtension()->SetDatabaseProperty(*library, DatabaseProperty::LibrarySort, xml));
        (void)sortedLibrary(library, xml);
        ASSERT_OK(GetDatabaseExtension()->SetField(*ids->CopyRange(100, 1200), set, "Zz 2099", nullptr));
        ASSERT_TRUE(Engine::Library::Of(*library).isChangingAside());
        const Numbers expected = NumbersOf(*sorted(*library.all(), xml));

        int reports = 0;
        const auto progress = CreateInstance<ScriptedProgress>([&](int) { return ++reports, true; },
                                                               [&] { return ++reports, true; });
        CBasePtr<IRecordList> again;
        ASSERT_OK(GetDatabaseExtension()->SortLibrary(*library, xml, progress.get(), again));
        EXPECT_EQ(reports > 0, afresh);
        EXPECT_EQ(NumbersOf(*again), expected);
        library.reopen();
        reports = 0;
        ASSERT_OK(GetDatabaseExtension()->SortLibrary(*library, xml, progress.get(), again));
        EXPECT_EQ(reports, 0) << "kept for the next opening";
        EXPECT_EQ(NumbersOf(*again), expected);
    }
}

// What a session that ends unclosed, killed or without power, leaves of a library: its files as they are.
TEST(Sort, ALibrarySortedAfreshKeepsItsOrderOnceIdleForTheNextOpeningEvenUnclosed)
{
    TestLibrary library;
    for (const wchar_t* title : {L"Mango", L"Kiwi", L"Fig"})
        library.add({{Field::Title, title}});
    library.reopen();
    const std::string byTitle = sortXml({{Field::Title}});
    EXPECT_THAT(sortedLibrary(library, byTitle), ElementsAre(3, 2, 1));
    FinishEngineIdleWork();

    namespace fs = std::filesystem;
    const fs::path from = library.path().native(), to = (library.folder() / "Left.qmk").native();
    for (const std::string companion : {"", "-wal"}) {
        if (fs::exists(from.string() + companion))
            fs::copy_file(from.string() + companion, to.string() + companion);
    }
    fs::copy(fs::path(from).replace_extension(".Data"), fs::path(to).replace_extension(".Data"),
             fs::copy_options::recursive);
    const auto left = Open(to.string());
    int reports = 0;
    const auto progress = CreateInstance<ScriptedProgress>([&](int) { return ++reports, true; });
    CBasePtr<IRecordList> sorted;
    ASSERT_OK(GetDatabaseExtension()->SortLibrary(*left, byTitle, progress.get(), sorted));
    EXPECT_EQ(reports, 0) << "sorted afresh";
    EXPECT_THAT(NumbersOf(*sorted), ElementsAre(3, 2, 1));
    ASSERT_OK(left->Close());
}

TEST(Sort, ANameWithCombiningAccentsDuplicatesTheSameNameTypedWithAccentedLetters)
{
    TestLibrary library;
    const RecordId typed = library.add({{Field::Author, L"Müller, Jürgen"}, {Field::Title, L"Städte"}});
    const RecordId decomposed =
        library.add({{Field::Author, L"Mu\u0308ller, Ju\u0308rgen"}, {Field::Title, L"Sta\u0308dte"}});
    library.add({{Field::Author, L"Muller, Jurgen"}, {Field::Title, L"Stadte"}});
    const std::string byTitle = sortXml({{Field::Title, true}});
    CBasePtr<IRecordList> sets, duplicates;
    ASSERT_OK(
        GetRecordListExtension()->FindDuplicates(*library.all(), byTitle, false, nullptr, sets, duplicates));
    EXPECT_THAT(IdsOf(*sets), ElementsAre(typed, decomposed));
}

// As the window sorts a large library while it shows its rows: the records as they were asked for are sorted
// on the pool, and what changed meanwhile takes its place before the caller is told.
TEST(Sort, ALibrarySortedAsideIsToldOnTheMainThreadWithWhatChangedMeanwhileInPlace)
{
    TestLibrary library;
    const auto ids = library.addAll(titledAtRandom(20'000)); // Enough for several threads.
    const std::string byTitle = sortXml({{Field::Title}});
    SortsAside sorts(library);

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    sorts.ask(byTitle);
    library.add({{Field::Title, L"Aardvark"}});
    library.change(ids->GetRecordID(7), {{Field::Title, L"Zz last"}});
    Trash(library, {ids->GetRecordID(9)});
    QCoreApplication::processEvents();
    EXPECT_THAT(sorts.told, IsEmpty());
    pool.reset();
    sorts.waitFor(1);
    const Numbers expected = NumbersOf(*sorted(*library.all(), byTitle));
    ASSERT_EQ(expected.front(), 20'001);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Ok, expected)));

    // It is the library's order now: asked for again, it is told at once, and sorts nothing afresh.
    sorts.told.clear();
    sorts.ask(byTitle);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Ok, expected)));
    int reports = 0;
    const auto progress = CreateInstance<ScriptedProgress>([&](int) { return ++reports, true; });
    CBasePtr<IRecordList> again;
    ASSERT_OK(GetDatabaseExtension()->SortLibrary(*library, byTitle, progress.get(), again));
    EXPECT_EQ(reports, 0);
    library.reopen();
    EXPECT_EQ(sortedLibrary(library, byTitle), expected) << "kept for the next opening";
}

// All references shown again in the order that the library keeps are the list told before, while it holds
// what that order does: a change that moves none, as a label set in many, leaves it; one that moves a record,
// or a change of the list itself, has the library's order told afresh.
TEST(Sort, TheKeptOrderIsToldAgainAsTheListBeforeUntilARecordMovesOrTheListChanges)
{
    TestLibrary library;
    const auto ids = library.addAll(titledAtRandom(3000));
    const std::string byTitle = sortXml({{Field::Title}});
    (void)sortedLibrary(library, byTitle);
    std::vector<CBasePtr<IRecordList>> told;
    const auto ask = [&] {
        ASSERT_OK(GetDatabaseExtension()->SortAside(*library, nullptr, byTitle,
                                                    Quillmark::IDatabaseExtension::Aside::Promptly,
                                                    [&](Status status, const CBasePtr<IRecordList>& sorted) {
                                                        ASSERT_OK(status);
                                                        told.push_back(sorted);
                                                    }));
        ASSERT_FALSE(told.empty()) << "told at once";
        EXPECT_EQ(NumbersOf(*told.back()), NumbersOf(*sorted(*library.all(), byTitle)));
    };

    ask();
    ask();
    EXPECT_EQ(told[1].get(), told[0].get());
    ASSERT_OK(GetDatabaseExtension()->SetField(*ids->CopyRange(100, 2000), Field::Label, "Zz", nullptr));
    ask();
    EXPECT_EQ(told[2].get(), told[0].get()) << "no record moved";

    library.change(ids->GetRecordID(7), {{Field::Title, L"Aardvark"}});
    ask();
    EXPECT_NE(told[3].get(), told[0].get());
    EXPECT_EQ(told[3]->GetRecordID(0), ids->GetRecordID(7));
    ASSERT_OK(told[3]->RemoveRecord(ids->GetRecordID(7)));
    ask();
    EXPECT_NE(told[4].get(), told[3].get());
    EXPECT_EQ(told[4]->GetCount(), 3000);
}

// A change that serves the window while its transaction is open may see the sort end: the caller is told once
// the change is stored or undone, with the library as it is then, and nothing is sorted meanwhile.
TEST(Sort, ASortAsideThatEndsDuringAChangeIsToldOnceTheChangeIsOver)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "stored");
        TestLibrary library;
        const auto ids = library.addAll(titledAtRandom(3000));
        const std::string byTitle = sortXml({{Field::Title}});
        SortsAside sorts(library);
        const Numbers before = NumbersOf(*sorted(*library.all(), byTitle));

        sorts.ask(byTitle);
        std::optional<std::size_t> toldDuringTheChange;
        const auto progress = CreateInstance<ScriptedProgress>([&](int) {
            if (!toldDuringTheChange) {
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
                toldDuringTheChange = sorts.told.size();
            }
            return !cancelled;
        });
        const auto changing = ListOf({ids->GetRecordID(5), ids->GetRecordID(50), ids->GetRecordID(500)});
        const Status status =
            GetDatabaseExtension()->SetField(*changing, Field::Title, "Aardvark", progress.get());
        EXPECT_EQ(status, cancelled ? Status::Cancelled : Status::Ok);
        EXPECT_EQ(toldDuringTheChange, 0u);
        sorts.waitFor(1);
        const Numbers expected = NumbersOf(*sorted(*library.all(), byTitle));
        EXPECT_EQ(expected == before, cancelled);
        EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Ok, expected)));
    }
}

TEST(Sort, ASortAsideGivesWayToAnotherOrderAndTellsNothingToALibraryThatCloses)
{
    TestLibrary library;
    library.addAll(titledAtRandom(3000));
    const std::string byTitle = sortXml({{Field::Title}}), byYear = sortXml({{Field::Year}});
    SortsAside sorts(library);

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    sorts.ask(byTitle);
    sorts.ask(byYear);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Cancelled, Numbers())));
    pool.reset();
    sorts.waitFor(2);
    ASSERT_EQ(sorts.told.size(), 2u);
    EXPECT_EQ(sorts.told[1], std::pair(Status::Ok, NumbersOf(*sorted(*library.all(), byYear))));

    // One that sorts in the same order meanwhile waits for it, and the caller is told as well.
    sorts.told.clear();
    sorts.ask(byTitle);
    const Numbers byTitleNow = sortedLibrary(library, byTitle);
    EXPECT_EQ(byTitleNow, NumbersOf(*sorted(*library.all(), byTitle)));
    sorts.waitFor(1);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Ok, byTitleNow)));

    sorts.told.clear();
    sorts.ask(sortXml({{Field::Title, false}}));
    library.close();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_THAT(sorts.told, IsEmpty());
}

// A list, of the Trash or of the library, is sorted aside as the library is: what changes meanwhile takes its
// place, what leaves the list's place is left out, nothing joins it, and the next list takes its place.
TEST(Sort, AListSortedAsideFollowsWhatChangedMeanwhileAndGivesWayToTheNext)
{
    TestLibrary library;
    const auto ids = library.addAll(titledAtRandom(6000));
    const std::string byTitle = sortXml({{Field::Title}});
    std::vector<RecordId> some;
    for (int i = 0; i < 6000; i += 2)
        some.push_back(ids->GetRecordID(i));
    const auto trash = Trash(library, some);
    SortsAside sorts(library);

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    sorts.ask(byTitle, trash);
    ASSERT_OK(GetDatabaseExtension()->SetField(*ListOf({trash->GetRecordID(7)}), Field::Title, "Aardvark",
                                               nullptr));
    CBasePtr<IRecordList> restored;
    ASSERT_OK(library->RestoreFromTrash(*ListOf({trash->GetRecordID(9)}), nullptr, restored));
    Trash(library, {ids->GetRecordID(1)}); // Joins the Trash, not the list.
    QCoreApplication::processEvents();
    EXPECT_THAT(sorts.told, IsEmpty());
    pool.reset();
    sorts.waitFor(1);
    auto expected = trash->Difference(*ListOf({trash->GetRecordID(9)}));
    ASSERT_EQ(sorts.told.size(), 1u);
    EXPECT_EQ(sorts.told[0], std::pair(Status::Ok, NumbersOf(*sorted(*expected, byTitle))));
    EXPECT_EQ(sorts.told[0].second.front(), trash->GetRecordID(7).number);

    // The library's own records are picked out of the order that it keeps.
    const auto inLibrary = library.all()->CopyRange(0, 2000);
    sortedLibrary(library, byTitle);
    sorts.told.clear();
    sorts.ask(byTitle, inLibrary);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Ok, NumbersOf(*sorted(*inLibrary, byTitle)))));

    // The next list takes the place of one still under way.
    sorts.told.clear();
    pool.emplace(*QThreadPool::globalInstance());
    const std::string byYear = sortXml({{Field::Year}, {Field::Title}});
    sorts.ask(byYear, trash);
    sorts.ask(byYear, inLibrary);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Cancelled, Numbers())));
    pool.reset();
    sorts.waitFor(2);
    EXPECT_THAT(sorts.told, ElementsAre(std::pair(Status::Cancelled, Numbers()),
                                        std::pair(Status::Ok, NumbersOf(*sorted(*inLibrary, byYear)))));

    // Records of both places are not sorted so.
    EXPECT_EQ(GetDatabaseExtension()->SortAside(*library, inLibrary->Union(*trash), byTitle,
                                                Quillmark::IDatabaseExtension::Aside::Promptly,
                                                [](Status, const CBasePtr<IRecordList>&) {}),
              Status::NotImplemented);
}
