#include "engine/store/StoreTest.h"

#include "citation/UnformattedSpec.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/BulkEdit.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/Connection.h"
#include "services/IDatabaseScrap.h"
#include "services/IRecordParser.h"
#include "support/AlertScript.h"
#include "support/HeldPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include <set>

TEST(Records, KeepTextStylesAndDatesThroughReopeningAndXml)
{
    TestLibrary library;
    CStyledString title(L"Growth of ");
    title.AddStyledText(L"E. coli 𝛼", {Face::Italic, 14, 2, FontName(L"Times")});
    const RecordId id =
        library.add({{Field::Title, title}, {Field::Author, L"Müller, A.\r李, 明"}, {Field::Rating, L"60"}},
                    RefType::Book);
    const QMRecord saved = RecordOf(id);
    library.reopen();

    EXPECT_EQ(RecordOf(id), saved);
    EXPECT_EQ(saved.GetField(Field::Title), title);
    EXPECT_EQ(saved.GetReferenceType(), RefType::Book);
    EXPECT_NEAR(saved.GetTimestamps().added, std::time(nullptr), 100);

    CBasePtr<IParsedRecord> parsed;
    std::string xml;
    ASSERT_OK(GetRecordParser()->GetRecord(id, parsed));
    ASSERT_OK(parsed->GetRecordXml(xml));
    EXPECT_THAT(xml, testing::HasSubstr(library->GetLibraryID()));
    TestLibrary other;
    CBasePtr<IRecordList> imported;
    ASSERT_OK(other->ImportRecords(xml, nullptr, imported));
    for (const Field field : {Field::Title, Field::Author, Field::Rating})
        EXPECT_EQ(RecordOf(imported->GetRecordID(0)).GetField(field), saved.GetField(field));
}

TEST(Records, NumbersAreNeverReused)
{
    TestLibrary library;
    ASSERT_OK(library->DeleteRecords(*AddNumbered(library, 3)->CopyRange(1, 2), nullptr));
    library.reopen();
    EXPECT_EQ(library.add({{Field::Title, L"Next"}}).number, 4);
    EXPECT_THAT(NumbersOf(*library.all()), ElementsAre(1, 4));
}

TEST(Records, OpeningFindsEachInItsPlaceHoweverFarApartTheirNumbersAndRefusesNumbersOutOfBounds)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 8));
    Trash(library, {ids[1], ids[4], ids[6]});
    library.close();
    const auto write = [&](const std::string& script) {
        Engine::Connection(library.path(), Engine::Connection::Mode::ReadWrite).execute(script);
    };
    // Far apart, as after years of deleting, so that the numbers are read in many shares.
    constexpr int kApart = 40'000;
    write("UPDATE record SET number = number * 40000; UPDATE record_body SET number = number * 40000;"
          "UPDATE sync_item SET record = record * 40000; UPDATE library SET last_number = 320000");
    for (const bool readOnly : {false, true}) {
        library.reopen(readOnly);
        EXPECT_EQ(library->GetRecordCount(), 5);
        EXPECT_THAT(NumbersOf(*library.all()),
                    ElementsAre(kApart, 3 * kApart, 4 * kApart, 6 * kApart, 8 * kApart));
        EXPECT_THAT(NumbersOf(*AllOf(*library.trash())), ElementsAre(2 * kApart, 5 * kApart, 7 * kApart));
        EXPECT_EQ(TextOf({ids[7].database, 8 * kApart}, Field::Title), "Record 8");
    }
    library.close();

    // One past the last number given is taken as given; one that no number can be is damage.
    write("UPDATE record SET number = 400000 WHERE number = 320000;"
          "UPDATE record_body SET number = 400000 WHERE number = 320000");
    library.reopen();
    EXPECT_EQ(library.add({{Field::Title, L"Next"}}).number, 400'001);
    library.close();
    for (const char* number : {"0", "-3", "100000001"}) {
        write(std::string("UPDATE record SET number = ") + number + " WHERE number = 400001");
        EXPECT_EQ(StatusOfOpening(library.path()), Status::DatabaseDamaged) << number;
        write(std::string("UPDATE record SET number = 400001 WHERE number = ") + number);
    }
    EXPECT_EQ(StatusOfOpening(library.path()), Status::Ok);
}

TEST(Records, TrashAndRestoreAnswerNewIdsInOrderAndEndTheOldOnes)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 3));
    const auto group = NewGroup(*library, "Reading", GroupType::Plain, ids);
    const auto trashed = Trash(library, {ids[2], ids[0]});

    EXPECT_THAT(TextsOf(*trashed, Field::Title), ElementsAre("Record 3", "Record 1"));
    EXPECT_THAT(NumbersOf(*group), ElementsAre(2));
    CBasePtr<IDatabase> holder;
    EXPECT_EQ(GetDatabaseService()->GetDatabase(ids[0], holder), Status::NotFound);
    ASSERT_OK(GetDatabaseService()->GetDatabase(trashed->GetRecordID(0), holder));
    EXPECT_EQ(holder, library.trash());

    library.reopen();
    EXPECT_EQ(library->GetRecordCount(), 1);
    CBasePtr<IRecordList> restored;
    ASSERT_OK(library->RestoreFromTrash(*trashed, nullptr, restored));
    EXPECT_THAT(IdsOf(*restored), ElementsAre(ids[2], ids[0]));
    EXPECT_THAT(NumbersOf(*GroupOf(*library, group->GetID())), ElementsAre(2));
}

namespace {

// The numbers of the references that the last change deleted and created, as its listeners heard them.
class HeardNumbers : public CBaseObject<IDatabaseNotifyCallback> {
public:
    std::pair<Numbers, Numbers> last;

    void OnRecordsChanged(const RecordChanges& changes) override
    {
        const auto numbers = [](const std::vector<RecordId>& ids) {
            Numbers numbers;
            std::ranges::transform(ids, std::back_inserter(numbers), &RecordId::number);
            return numbers;
        };
        last = {numbers(changes.deleted), numbers(changes.created)};
    }
    void OnGroupChanged(std::string_view) override {}
    void OnGroupDeleted(std::string_view) override {}
    void OnGroupSetsChanged() override {}
    void OnDatabaseClosed() override {}
};

} // namespace

// A few records of a library are put in order by a sort, more by a bit for each of its numbers.
// The pool is held, so that what is read meanwhile, and what the library does as it closes, comes before it.
TEST(Records, ReadAsideTheyAreHandedOverInOrderAsTheyAreWhenReadAndAsTheLibraryCloses)
{
    TestLibrary library;
    const CBasePtr<IRecordList> added = AddNumbered(library, 3);
    const std::vector<RecordId> ids(added->GetRecordIDs().begin(), added->GetRecordIDs().end());
    Trash(library, {ids[2]});
    struct Read {
        Status status;
        std::vector<std::string> titles;
        Numbers missing;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> handed;
    bool askAgain = false; // As the reader is handed what it read.
    std::vector<Status> askedAgain;
    const CBasePtr<IDatabase> database = library.database(); // As a reader holds it while it closes.
    const auto ask = [&](Numbers numbers) {
        ASSERT_OK(GetRecordParser()->GetRecordsAside(
            *library, std::move(numbers),
            [&](Status status, std::vector<CBasePtr<IParsedRecord>> records, Numbers missing) {
                Read read{status, {}, std::move(missing)};
                for (const auto& record : records)
                    read.titles.push_back(record->GetField(Field::Title));
                handed.push_back(std::move(read));
                if (askAgain)
                    askedAgain.push_back(GetRecordParser()->GetRecordsAside(
                        *database, {1}, [&](auto...) { handed.push_back({}); }));
            }));
    };
    const auto waitFor = [&](std::size_t count) {
        QElapsedTimer waiting;
        waiting.start();
        while (handed.size() < count && waiting.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    };

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    ask({1, 2, 3, 9});
    ask({2});
    library.change(ids[0], {{Field::Title, L"Changed after it was asked for"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(handed.empty());
    pool.reset();
    waitFor(2);
    EXPECT_THAT(handed, ElementsAre(Read{Status::Ok, {"Changed after it was asked for", "Record 2"}, {3, 9}},
                                    Read{Status::Ok, {"Record 2"}, {}}));
    EXPECT_EQ(GetRecordParser()->GetRecordsAside(*library.trash(), {3}, [](auto...) {}),
              Status::NotImplemented);

    // It reads itself what the pool hasn't begun, and hands it over before it has closed; once. What the
    // reader asks for then, which would never be handed over, fails.
    handed.clear();
    pool.emplace(*QThreadPool::globalInstance());
    ask({2, 1});
    askAgain = true;
    library.close();
    EXPECT_THAT(handed, ElementsAre(Read{Status::Ok, {"Record 2", "Changed after it was asked for"}, {}}));
    EXPECT_THAT(askedAgain, ElementsAre(Status::DatabaseError));
    pool.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.size(), 1u);
}

// Many are stored aside, as the window goes on.
TEST(Records, TrashAndRestoreMoveFewOrManyOfALargeLibraryAlike)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 640 * 4));
    const auto heard = CreateInstance<HeardNumbers>();
    Numbers many;
    for (int number = 640 * 4; number > 0; number -= 2)
        many.push_back(number);
    ASSERT_GE(many.size(), Engine::RecordStore::kStoredAsideFrom);
    for (const Numbers& numbers : {Numbers{400, 7, 129}, many}) {
        std::vector<RecordId> picked;
        for (const int number : numbers)
            picked.push_back(ids[number - 1]);
        library->AddNotifyCallback(heard);
        const auto trashed = Trash(library, picked);
        Numbers ascending = numbers;
        std::ranges::sort(ascending);
        EXPECT_EQ(NumbersOf(*trashed), numbers);
        // The listeners hear of them in order, whatever order they came in.
        EXPECT_EQ(heard->last, std::pair(ascending, ascending));
        library.reopen(); // What is stored.
        CBasePtr<IRecordList> inTrash;
        ASSERT_OK(library.trash()->GetAllRecords(inTrash));
        EXPECT_EQ(NumbersOf(*inTrash), ascending);
        EXPECT_EQ(library->GetRecordCount(), 640 * 4 - std::ssize(numbers));
        CBasePtr<IRecordList> restored;
        library->AddNotifyCallback(heard);
        ASSERT_OK(library->RestoreFromTrash(*trashed, nullptr, restored));
        EXPECT_EQ(heard->last, std::pair(ascending, ascending));
        library.reopen();
        EXPECT_EQ(library->GetRecordCount(), 640 * 4);
    }
}

// The library and its listeners have a move of many at once; the file has it once it has committed, and what
// reads it meanwhile finds it as it was. A change asked for meanwhile waits for it, as a move back does, and
// the end of one, posted, leaves the next alone. A move of few is stored as it answers.
TEST(Records, AMoveOfManyIsTheLibrarysAtOnceAndTheFilesOnceStored)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1500));
    std::vector<RecordId> many;
    std::ranges::copy_if(ids, std::back_inserter(many),
                         [](const RecordId& id) { return id.number % 5 != 0; });
    const auto group = NewGroup(*library, "Some", GroupType::Plain, {ids[0], ids[1], ids[4]});
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    Engine::Connection file(library.path(), Engine::Connection::Mode::ReadOnly);
    const auto stored = [&](Engine::Sql sql) { return file.integer(sql).value_or(-1); };

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    Trash(library, {ids[9]});
    EXPECT_EQ(stored("SELECT count(*) FROM record WHERE trashed"), 1);
    EXPECT_THAT(listener->take(), ElementsAre("+1 ~0 -1"));
    const auto trashed = Trash(library, many);
    EXPECT_EQ(library->GetRecordCount(), 299);
    EXPECT_EQ(library.trash()->GetRecordCount(), 1201);
    EXPECT_EQ(NumbersOf(*group), Numbers{5});
    EXPECT_THAT(listener->take(), ElementsAre("+1200 ~0 -1200", "group changed"));
    EXPECT_EQ(stored("SELECT count(*) FROM record WHERE trashed"), 1);
    EXPECT_EQ(stored("SELECT count(*) FROM group_member"), 3);
    pool.reset();

    ASSERT_OK(GetDatabaseExtension()->SetField(*ListOf({ids[4]}), Field::Label, "x", nullptr));
    EXPECT_EQ(stored("SELECT count(*) FROM record WHERE trashed"), 1201);
    EXPECT_EQ(stored("SELECT count(*) FROM group_member"), 1);
    EXPECT_EQ(stored("SELECT count(*) FROM sync_item WHERE kind = 1 AND actions & 64"), 1201);
    EXPECT_EQ(stored("SELECT count(*) FROM sync_item WHERE kind = 1 AND actions & 66 = 66"), 2);
    QCoreApplication::processEvents(); // Its end, posted, has nothing left to do.
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1 -0"));
    library.reopen();
    EXPECT_EQ(library.trash()->GetRecordCount(), 1201);
    EXPECT_EQ(NumbersOf(*GroupOf(*library, group->GetID())), Numbers{5});

    CBasePtr<IRecordList> restored;
    ASSERT_OK(library->RestoreFromTrash(*AllOf(*library.trash()), nullptr, restored));
    QThreadPool::globalInstance()->waitForDone();
    pool.emplace(*QThreadPool::globalInstance());
    const auto all = Trash(library, IdsOf(*library.all()));
    QCoreApplication::processEvents();
    pool.reset();
    ASSERT_OK(library->RestoreFromTrash(*all, nullptr, restored));
    library.reopen();
    EXPECT_EQ(library->GetRecordCount(), 1500);
    EXPECT_EQ(library.trash()->GetRecordCount(), 0);
}

// What the file can't take is taken back in the library too, in the groups that only memory holds as well as
// in the stored ones, and the user is told.
TEST(Records, AMoveOfManyThatCantBeStoredIsUndone)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1100));
    const auto group = NewGroup(*library, "Some", GroupType::Plain, {ids[0], ids[1]});
    const auto found = NewGroup(*library, "Found", GroupType::Automatic, {ids[1], ids[7], ids[900]});
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    AlertScript alerts;
    Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
    other.run("BEGIN IMMEDIATE");
    Trash(library, ids);
    EXPECT_EQ(library->GetRecordCount(), 0);
    EXPECT_EQ(found->GetCount(), 0);
    // Until SQLite gives up waiting for the other connection.
    while (library->GetRecordCount() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    other.run("ROLLBACK");
    QCoreApplication::processEvents();

    EXPECT_EQ(library.trash()->GetRecordCount(), 0);
    EXPECT_EQ(NumbersOf(*group), (Numbers{1, 2}));
    EXPECT_EQ(NumbersOf(*found), (Numbers{2, 8, 901}));
    EXPECT_THAT(listener->take(), ElementsAre("+1100 ~0 -1100", "group changed", "+1100 ~0 -1100",
                                              "group changed", "group changed"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"Busy")));
    library.reopen();
    EXPECT_EQ(library->GetRecordCount(), 1100);
    EXPECT_EQ(NumbersOf(*GroupOf(*library, group->GetID())), (Numbers{1, 2}));
}

// A field set in many records is the library's at once: what reads them meanwhile, on the window's thread, in
// a scan, aside or in a copy, finds them changed, though the file has the change only once it has committed,
// with its notes for sync, and only in the records that it changed. A change asked for meanwhile waits for
// it.
TEST(Records, AFieldSetInManyIsTheLibrarysAtOnceAndTheFilesOnceStored)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1500));
    ASSERT_OK(GetDatabaseExtension()->SetField(*ListOf({ids[3], ids[4]}), Field::Label, "x", nullptr));
    std::vector<RecordId> many;
    std::ranges::copy_if(ids, std::back_inserter(many),
                         [](const RecordId& id) { return id.number % 5 != 0; });
    std::ranges::reverse(many);
    ASSERT_GE(many.size(), Engine::RecordStore::kStoredAsideFrom);
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    Engine::Connection file(library.path(), Engine::Connection::Mode::ReadOnly);
    const auto stored = [&](Engine::Sql sql) { return file.integer(sql).value_or(-1); };
    const auto labelled = [&] {
        CBasePtr<IRecordList> found;
        EXPECT_EQ(library->Search("<QMQuery><MatchCase>0</MatchCase><MatchWholeWords>0</MatchWholeWords>"
                                  "<FlatQuery>('Label' IS [x])</FlatQuery></QMQuery>",
                                  nullptr, nullptr, found),
                  Status::Ok);
        return found ? found->GetCount() : -1;
    };
    // Noted from then on: a note that the change leaves alone keeps the time of the one before.
    const auto notedSince = [&](std::int64_t time) {
        return file.integer("SELECT count(*) FROM sync_item WHERE kind = 1 AND changed_at >= ?", time)
            .value_or(-1);
    };
    const std::int64_t since = stored("SELECT max(changed_at) FROM sync_item") + 1;
    while (QDateTime::currentMSecsSinceEpoch() < since) {
    }

    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    ASSERT_OK(GetDatabaseExtension()->SetField(*ListOf(many), Field::Label, "x", nullptr));
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1200 -0"));
    EXPECT_EQ(TextOf(ids[1], Field::Label), "x");
    EXPECT_EQ(TextOf(ids[9], Field::Label), "");
    EXPECT_EQ(labelled(), 1201);
    CBasePtr<IScrapBytes> copied;
    ASSERT_OK(GetDatabaseScrap()->WriteRecords(*ListOf({ids[1], ids[9]}), copied));
    std::vector<std::string> readAside;
    ASSERT_OK(GetRecordParser()->GetRecordsAside(
        *library, {2}, [&](Status, std::vector<CBasePtr<IParsedRecord>> records, Numbers) {
            for (const auto& record : records)
                readAside.push_back(record->GetField(Field::Label));
        }));
    EXPECT_EQ(notedSince(since), 0);
    pool.reset();

    ASSERT_OK(GetDatabaseExtension()->SetField(*ListOf({ids[4]}), Field::Label, "y", nullptr));
    QCoreApplication::processEvents(); // Its end, posted, has nothing left to do; the reading is handed over.
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1 -0"));
    EXPECT_THAT(readAside, ElementsAre("x"));
    // The one of them that had it already is noted as it was; the last change is one more.
    EXPECT_EQ(notedSince(since), 1200);
    std::string scrap;
    ASSERT_OK(copied->GetBytes(nullptr, scrap));
    TestLibrary pasted("Pasted");
    CBasePtr<IRecordList> added;
    ASSERT_OK(GetDatabaseScrap()->ReadRecords(scrap, *pasted, nullptr, added));
    EXPECT_THAT(TextsOf(*added, Field::Label), ElementsAre("x", ""));
    library.reopen();
    EXPECT_EQ(labelled(), 1200);
    EXPECT_EQ(TextOf(ids[4], Field::Label), "y");
}

// What the file can't take is taken back in the library too, and the user is told.
TEST(Records, AFieldSetInManyThatCantBeStoredIsUndone)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 1100);
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    AlertScript alerts;
    Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
    other.run("BEGIN IMMEDIATE");
    ASSERT_OK(GetDatabaseExtension()->SetField(*records, Field::Title, "Lost", nullptr));
    EXPECT_EQ(TextOf(records->GetRecordID(7), Field::Title), "Lost");
    // Until SQLite gives up waiting for the other connection.
    while (Engine::Library::Of(*library).isChangingAside())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    other.run("ROLLBACK");

    EXPECT_EQ(TextOf(records->GetRecordID(7), Field::Title), "Record 8");
    EXPECT_THAT(listener->take(), ElementsAre("+0 ~1100 -0", "+0 ~1100 -0"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"Busy")));
    library.reopen();
    EXPECT_EQ(TextOf(records->GetRecordID(7), Field::Title), "Record 8");
}

// A field set in many while another is being stored answers at once, as the first did, and is stored after
// it: what reads the records meanwhile finds both, and one that fails takes back only its own.
TEST(Records, AFieldSetInManyWhileAnotherIsStoredGoesAfterIt)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1500));
    const auto some = ListOf(std::vector(ids.begin(), ids.begin() + 1100));
    const auto others = ListOf(std::vector(ids.begin() + 200, ids.end()));
    const auto texts = [&](const RecordId& id) {
        return TextOf(id, Field::Label) + " / " + TextOf(id, Field::Notes);
    };
    {
        std::optional<HeldPool> pool(*QThreadPool::globalInstance());
        ASSERT_OK(GetDatabaseExtension()->SetField(*some, Field::Label, "first", nullptr));
        ASSERT_OK(GetDatabaseExtension()->SetField(*others, Field::Notes, "second", nullptr));
        EXPECT_EQ(texts(ids[0]), "first / ");
        EXPECT_EQ(texts(ids[400]), "first / second");
        EXPECT_EQ(texts(ids[1400]), " / second");
        pool.reset();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Engine::Library::Of(*library).isChangingAside());
        library.reopen();
        EXPECT_EQ(texts(ids[0]), "first / ");
        EXPECT_EQ(texts(ids[400]), "first / second");
        EXPECT_EQ(texts(ids[1400]), " / second");
    }
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    AlertScript alerts;
    Engine::Connection other(library.path(), Engine::Connection::Mode::ReadWrite);
    other.run("BEGIN IMMEDIATE");
    ASSERT_OK(GetDatabaseExtension()->SetField(*some, Field::Label, "lost", nullptr));
    ASSERT_OK(GetDatabaseExtension()->SetField(*others, Field::Notes, "kept", nullptr));
    std::vector<std::string> heard;
    // Until SQLite gives up waiting for the other connection, and the first is taken back.
    while (heard.size() < 3) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        std::ranges::move(listener->take(), std::back_inserter(heard));
    }
    other.run("ROLLBACK");
    Engine::Library::Of(*library).awaitChangeAside();
    EXPECT_THAT(heard, ElementsAre("+0 ~1100 -0", "+0 ~1300 -0", "+0 ~1100 -0"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"Busy")));
    EXPECT_EQ(texts(ids[400]), "first / kept");
    library.reopen();
    EXPECT_EQ(texts(ids[0]), "first / ");
    EXPECT_EQ(texts(ids[400]), "first / kept");
}

// While fields set in many wait to be stored one after another, a record reads as the file will have it:
// with the time of the last of them that changes it, and changed where one sets back what another set.
TEST(Records, FieldsSetInManyOneAfterAnotherReadWithTheirOwnTimes)
{
    TestLibrary library;
    const auto ids = IdsOf(*AddNumbered(library, 1500));
    const auto some = ListOf(std::vector(ids.begin(), ids.begin() + 1100));
    const auto others = ListOf(std::vector(ids.begin() + 200, ids.end()));
    const auto nextSecond = [] {
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == now)
            QThread::msleep(10);
    };
    const auto read = [&] {
        std::vector<std::pair<std::string, std::int64_t>> records;
        for (const std::size_t index : {0, 400, 1400})
            records.emplace_back(TextOf(ids[index], Field::Label),
                                 RecordOf(ids[index]).GetTimestamps().updated);
        return records;
    };
    std::vector<std::pair<std::string, std::int64_t>> meanwhile;
    {
        HeldPool pool(*QThreadPool::globalInstance());
        nextSecond();
        ASSERT_OK(GetDatabaseExtension()->SetField(*some, Field::Label, "first", nullptr));
        nextSecond();
        ASSERT_OK(GetDatabaseExtension()->SetField(*others, Field::Label, "", nullptr));
        EXPECT_TRUE(Engine::Library::Of(*library).isChangingAside());
        meanwhile = read();
    }
    Engine::Library::Of(*library).awaitChangeAside();
    library.reopen();
    const auto stored = read();
    EXPECT_EQ(meanwhile, stored);
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_LT(stored[0].second, stored[1].second);
    EXPECT_LT(stored[2].second, stored[0].second);
}

// The records are read and revised ahead of the connection that stores them, by threads of their own: a
// damaged one among them, wherever it is, fails the whole change, which is undone as the library has it.
TEST(Records, AFieldSetInManyWithADamagedOneAmongThemIsUndone)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 3000);
    const auto storedLost = [&] {
        return Engine::Connection(library.path(), Engine::Connection::Mode::ReadOnly)
            .integer("SELECT count(*) FROM record_body WHERE instr(body, 'Lost') > 0");
    };
    AlertScript alerts;
    for (const int damaged : {2900, 3}) {
        Engine::Connection(library.path(), Engine::Connection::Mode::ReadWrite)
            .run("UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?", damaged);
        ASSERT_OK(GetDatabaseExtension()->SetField(*records, Field::Title, "Lost", nullptr));
        EXPECT_EQ(TextOf(records->GetRecordID(7), Field::Title), "Lost");
        Engine::Library::Of(*library).awaitChangeAside();
        EXPECT_EQ(TextOf(records->GetRecordID(7), Field::Title), "Record 8") << damaged;
        EXPECT_EQ(alerts.takeTexts().size(), 1u);
        EXPECT_EQ(storedLost(), 0);
    }
    ASSERT_OK(
        GetDatabaseExtension()->SetField(*ListOf({records->GetRecordID(7)}), Field::Title, "Lost", nullptr));
    EXPECT_EQ(storedLost(), 1);
}

TEST(Records, AMoveOfAListWithAReferenceThatIsNotThereMovesNone)
{
    TestLibrary library, other;
    const auto ids = IdsOf(*AddNumbered(library, 200));
    const RecordId foreign = IdsOf(*AddNumbered(other, 1)).front();
    const RecordId inTrash = Trash(library, {ids[5]})->GetRecordID(0);
    const DatabaseKey key = ids[0].database;
    const RecordId strangers[] = {foreign, inTrash, {key, 201}, {key, 100'000}, {key, -3}};
    for (const RecordId& stranger : strangers) {
        CBasePtr<IRecordList> moved;
        EXPECT_EQ(library->MoveToTrash(*ListOf({ids[0], stranger, ids[150]}), nullptr, moved),
                  Status::NotFound)
            << stranger.number;
    }
    CBasePtr<IRecordList> restored;
    EXPECT_EQ(library->RestoreFromTrash(*ListOf({inTrash, ids[7]}), nullptr, restored), Status::NotFound);
    library.reopen();
    EXPECT_EQ(library->GetRecordCount(), 199);
    CBasePtr<IRecordList> trash;
    ASSERT_OK(library.trash()->GetAllRecords(trash));
    EXPECT_EQ(NumbersOf(*trash), Numbers{6});
}

TEST(Records, ABulkChangeIsOneNotificationAndNoChangeIsNone)
{
    TestLibrary library;
    const auto listener = CreateInstance<Listener>();
    library->AddNotifyCallback(listener);
    const auto records = AddNumbered(library, 5);
    for (int time = 0; time < 2; ++time)
        ASSERT_OK(GetDatabaseExtension()->SetField(*records, Field::Label, "x", nullptr));
    ASSERT_OK(library.trash()->DeleteRecords(*Trash(library, IdsOf(*records)), nullptr));
    library.close();
    EXPECT_THAT(listener->take(), ElementsAre("+5 ~0 -0", "+0 ~5 -0", "+5 ~0 -5", "+0 ~0 -5", "closed"));
}

// Enough records that the change's reads are taken ahead of it by threads of their own.
TEST(Records, AChangeOfManyReadsEachAsTheChangeBeforeLeftItAndACancelledOneLeavesThem)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 1100, 9000);
    const auto appendToTitles = [&](const char* text, IProgress* progress) {
        return Engine::Guard([&] {
            Engine::EditRecords(
                *records, progress, [&](Engine::Transaction&, int, Engine::RecordDraft& record) {
                    record.setText(Field::Title, std::string(record.text(Field::Title)) + text);
                });
        });
    };
    ASSERT_OK(appendToTitles(" a", nullptr));
    ASSERT_OK(appendToTitles(" b", nullptr));
    const auto cancelling = CreateInstance<ScriptedProgress>([](int done) { return done < 900; });
    EXPECT_EQ(appendToTitles(" c", cancelling.get()), Status::Cancelled);
    const auto titles = TextsOf(*records, Field::Title);
    for (std::size_t i = 0; i < titles.size(); ++i)
        ASSERT_EQ(titles[i], "Record " + std::to_string(i + 1) + " a b");
}

TEST(Records, ACancelledOrFailedChangeLeavesNothing)
{
    TestLibrary library;
    const auto records = AddNumbered(library, 5);
    const auto group = NewGroup(*library, "All", GroupType::Plain, IdsOf(*records));
    const auto cancelling = CreateInstance<ScriptedProgress>([&](int done) {
        // What runs behind the progress window can neither join the change nor end it.
        EXPECT_EQ(group->SetName("Other"), Status::DatabaseBusy);
        EXPECT_EQ(library->Close(), Status::DatabaseBusy);
        return done < 4;
    });
    CBasePtr<IRecordList> result;
    EXPECT_EQ(library->MoveToTrash(*records, cancelling.get(), result), Status::Cancelled);
    EXPECT_EQ(library->CopyRecords(*records, cancelling.get(), result), Status::Cancelled);
    EXPECT_EQ(library->DeleteRecords(*records, cancelling.get()), Status::Cancelled);
    EXPECT_EQ(GetDatabaseExtension()->SetField(*records, Field::Title, "", cancelling.get()),
              Status::Cancelled);
    EXPECT_EQ(library->ImportRecords("<records><record/><record><tit", nullptr, result),
              Status::ConversionError);

    EXPECT_EQ(IdsOf(*library.all()), IdsOf(*records));
    EXPECT_EQ(group->GetCount(), 5);
    EXPECT_EQ(TextOf(records->GetRecordID(0), Field::Title), "Record 1");
}

TEST(Records, ImportKnowsDuplicatesOfStoredAndOfJustAddedRecords)
{
    TestLibrary library;
    library.add({{Field::Author, L"Müller, A. B."}, {Field::Year, L"2001"}, {Field::Title, L"Cell death."}});
    Engine::RecordImporter importer(*library);
    const struct {
        const wchar_t *author, *year, *title;
        bool duplicate;
    } cases[] = {
        {L"Muller, AB", L"2001", L"CELL DEATH", true},
        {L"Muller, AB", L"2002", L"Cell death", false},
        {L"Muller,A.B", L"2002", L"Cell-death", true},
        {L"", L"", L"", false},
        {L"", L"", L"", false},
    };
    for (const auto& [author, year, title, duplicate] : cases) {
        const Engine::RecordDraft record(
            MakeRecord({{Field::Author, author}, {Field::Year, year}, {Field::Title, title}}));
        EXPECT_EQ(importer.isDuplicate(record), duplicate) << author;
        importer.add(Engine::RecordDraft(record));
    }
    EXPECT_EQ(importer.commit()->GetCount(), 5);

    // Of all that ASCII has, letters and digits alone count.
    TestLibrary other;
    other.add({{Field::Author, L"Li"}, {Field::Title, L"xy"}});
    Engine::RecordImporter checking(*other);
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        const Engine::RecordDraft record(
            MakeRecord({{Field::Author, L"Li"}, {Field::Title, std::wstring(L"x") + c + L"y"}}));
        EXPECT_EQ(checking.isDuplicate(record), !std::iswalnum(c)) << int(c);
    }
}

TEST(Records, AnImportStoresEachRecordsPlaceAndDatesAsSavingItAloneWouldOrNothing)
{
    TestLibrary library;
    library.add({{Field::Title, L"Before"}});
    {
        Engine::RecordImporter undone(*library);
        undone.add(Engine::RecordDraft(MakeRecord({{Field::Title, L"Undone"}})));
    }
    Engine::RecordImporter importer(*library);
    const auto pack = importer.packer();
    constexpr int kPacked = 70'000; // More than one statement stores.
    for (int i = 0; i < kPacked; ++i) {
        Engine::RecordDraft record(MakeRecord({{Field::Title, L"Imported " + std::to_wstring(i)}}));
        importer.addPacked(pack(record));
    }
    importer.add(Engine::RecordDraft(MakeRecord({{Field::Title, L"Last"}})));
    EXPECT_EQ(importer.commit()->GetCount(), kPacked + 1);
    library.add({{Field::Title, L"After"}});

    int rows = 0;
    for (Engine::Rows row = Engine::Library::Of(*library).sql().query(
             "SELECT number, trashed, added, body FROM record JOIN record_body USING (number)");
         row.next(); ++rows) {
        const Engine::RecordView record(static_cast<int>(row.integer(0)), row.text(3));
        ASSERT_EQ(row.integer(1), 0) << record.number();
        ASSERT_EQ(row.integer(2), record.added()) << record.number();
    }
    EXPECT_EQ(rows, kPacked + 3);
    EXPECT_EQ(Engine::Library::Of(*library).sql().integer("SELECT count(*) FROM record_body"), rows);
    library.reopen();
    EXPECT_EQ(library.all()->GetCount(), kPacked + 3);
    EXPECT_EQ(TextOf(library.all()->GetRecordID(kPacked + 2), Field::Title), "After");
}

TEST(Records, ImportKnowsDuplicatesOfAllStoredRecordsOfALargeLibrary)
{
    // Enough that their keys are read on several threads.
    TestLibrary library;
    std::vector<QMRecord> stored;
    for (int i = 0; i < 20000; ++i)
        stored.push_back(
            MakeRecord({{Field::Author, L"Author"}, {Field::Title, L"Paper " + std::to_wstring(i)}}));
    library.addAll(stored);
    Engine::RecordImporter importer(*library);
    for (const int i : {0, 4095, 4096, 12345, 19999})
        EXPECT_TRUE(importer.isDuplicate(Engine::RecordDraft(stored[i]))) << i;
    EXPECT_FALSE(importer.isDuplicate(
        Engine::RecordDraft(MakeRecord({{Field::Author, L"Author"}, {Field::Title, L"Paper 20000"}}))));
}

TEST(Records, ProgressBeyondWhatAnIntCountsReachesItsEnd)
{
    struct Bar : CBaseObject<OVServices::IProgress> {
        void BeginProgress(int, int maximum, std::string_view) override { end = maximum; }
        void BeginProgressNoCancel(int, int, std::string_view) override {}
        void EndProgress() override {}
        bool IncrementProgress() override { return true; }
        bool UpdateProgress(int value) override
        {
            EXPECT_GE(value, last);
            last = value;
            return true;
        }
        bool CheckProgress() override { return true; }
        bool IsIndeterminate() const override { return false; }
        int end = -1;
        int last = 0;
    };
    for (const std::size_t total : {std::size_t{1000}, std::size_t{5'000'000'000}}) {
        const auto bar = CreateInstance<Bar>();
        {
            Engine::ProgressScope steps(bar.get(), total, "IDS_ENGINE_IMPORTING");
            for (std::size_t done = 0; done < total; done += total / 100)
                steps.step(total / 100);
        }
        EXPECT_GT(bar->end, 0) << total;
        EXPECT_EQ(bar->last, bar->end) << total;
    }
}

TEST(RecordLists, KeepOrderHoldEachOnceAndSpanLibraries)
{
    TestLibrary first, second;
    const RecordId a = first.add({{Field::Author, L"Jan van Berg\rLi, B."}, {Field::Year, L"2001"}});
    const RecordId b = second.add({{Field::Year, L"1999"}}), c = second.add({{Field::Title, L"T"}});
    const auto list = ListOf({c, a, c, b});

    EXPECT_THAT(IdsOf(*list), ElementsAre(c, a, b));
    EXPECT_THAT(IdsOf(*ListOf({b})->Union(*list)), ElementsAre(b, c, a));
    EXPECT_THAT(IdsOf(*list->Intersection(*ListOf({b, c}))), ElementsAre(c, b));
    EXPECT_THAT(IdsOf(*list->Difference(*ListOf({a}))), ElementsAre(c, b));
    EXPECT_THAT(IdsOf(*list->CopyRange(2, 9)), ElementsAre(b));
    std::string citations;
    ASSERT_OK(GetRecordListExtension()->GetTemporaryCitations(*list, citations));
    // As the add-in unformats them: a work with neither author nor year as ",  #2".
    EXPECT_EQ(citations, "{,  #2;van Berg, 2001 #1;, 1999 #1}");
    EXPECT_EQ(citations, Common::ToUTF8(WT::MakeUnformatted(std::vector<WT::Citation>{
                             {.RecNum = L"2"},
                             {.Author = L"van Berg", .Year = L"2001", .RecNum = L"1"},
                             {.Year = L"1999", .RecNum = L"1"}})));

    ASSERT_OK(list->RemoveRecord(c));
    EXPECT_EQ(list->IndexOf(b), 1);
    second.close();
    std::vector<RecordRow> rows;
    ASSERT_OK(GetRecordListExtension()->GetRows(list->GetRecordIDs(),
                                                std::array{Field::Year, Field::RecordNumber}, rows));
    EXPECT_THAT(rows[0].texts, ElementsAre("2001", "1"));
    EXPECT_FALSE(rows[1].exists);
    // Ascending ids, as a change of the library gives its new records, go in before the table that finds one.
    const auto ascending = ListOf({b, c});
    ASSERT_OK(ascending->AddRecords(*ListOf({c, a, b})));
    EXPECT_THAT(IdsOf(*ascending), ElementsAre(b, c, a));
    EXPECT_EQ(ascending->IndexOf(a), 2);
    const int held = list->GetCount();
    ASSERT_OK(list->AddRecords(*list));
    EXPECT_EQ(list->GetCount(), held) << "added to itself";
    ASSERT_OK(list->RemoveRecords(*list));
    EXPECT_EQ(list->GetCount(), 0);
}

// Whether the ids ascend, as the groups mostly hold them and find one by halving, or not, when a table finds
// it: each step's list finds each of its ids at its place and nothing else, before and after many lookups.
TEST(RecordLists, FindEachIdAtItsPlaceWhetherTheyAscendOrNot)
{
    const auto id = [](int number) { return RecordId{DatabaseKey{7}, number}; };
    const auto range = [&](int first, int last, int step = 1) {
        std::vector<RecordId> ids;
        for (int number = first; number <= last; number += step)
            ids.push_back(id(number));
        return ids;
    };
    using testing::ElementsAreArray;
    Engine::RecordList list(range(2, 40, 2));
    std::vector<RecordId> expected = range(2, 40, 2);
    const auto check = [&](std::string_view step) {
        SCOPED_TRACE(step);
        ASSERT_THAT(list.GetRecordIDs(), ElementsAreArray(expected));
        // Up, down and up again: past the point where the list makes its table rather than halving again.
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k <= 130; ++k) {
                const int number = round == 1 ? 130 - k : k;
                const auto at = std::ranges::find(expected, id(number));
                const std::optional<int> want =
                    at == expected.end() ? std::nullopt : std::optional(int(at - expected.begin()));
                ASSERT_EQ(list.IndexOf(id(number)), want) << number;
                ASSERT_EQ(list.Contains(RecordId{DatabaseKey{8}, number}), false);
            }
        }
    };
    check("made ascending");
    const auto add = [&](std::vector<RecordId> ids, std::vector<RecordId> joining) {
        list.add(ids);
        expected.insert(expected.end(), joining.begin(), joining.end());
    };
    add(range(41, 60), range(41, 60));
    check("ascending beyond the last");
    add({id(61), id(0), id(62)}, {id(61), id(62)});
    check("with an empty id");
    add(range(1, 9, 2), range(1, 9, 2));
    check("below the last: no longer ascending");
    add(range(63, 70), range(63, 70));
    check("beyond the last of a list that doesn't ascend");
    list.removeIf([](const RecordId& held) { return held.number < 10; });
    std::erase_if(expected, [](const RecordId& held) { return held.number < 10; });
    check("ascending again once those below are gone");
    add({id(80), id(75), id(12)}, {id(80), id(75)});
    check("not ascending among themselves, one already there");
}

// A few ids into a long list that ascends, as a changed record joins a computed group of a million, go to
// their places, and a few leave it so: it goes on ascending, holds each once and finds each at its place.
TEST(RecordLists, AFewJoinAndLeaveALongAscendingListInTheirPlaces)
{
    const auto id = [](int number) { return RecordId{DatabaseKey{7}, number}; };
    std::vector<RecordId> expected;
    for (int number = 2; number <= 4'000; number += 2)
        expected.push_back(id(number));
    Engine::RecordList list(expected);
    const auto check = [&](std::string_view step) {
        SCOPED_TRACE(step);
        ASSERT_THAT(list.GetRecordIDs(), testing::ElementsAreArray(expected));
        for (std::size_t at = 0; at < expected.size(); ++at)
            ASSERT_EQ(list.IndexOf(expected[at]), int(at));
        ASSERT_FALSE(list.Contains(id(3)));
    };
    list.addInOrder(std::vector{id(7), id(1), id(0), id(7), id(4), id(5'000)});
    for (const int number : {1, 7, 5'000})
        expected.push_back(id(number));
    std::ranges::sort(expected);
    check("joined: the first, one among them, the last, and one that was there");
    std::vector<RecordId> taken;
    list.remove(Engine::RecordList({id(5'000), id(1), id(3), id(7), id(2'000)}), &taken);
    std::erase_if(expected, [&](const RecordId& one) {
        return one == id(1) || one == id(7) || one == id(2'000) || one == id(5'000);
    });
    check("left: the first, one among them and the last, and one that wasn't there");
    EXPECT_THAT(taken, testing::ElementsAre(id(1), id(7), id(2'000), id(5'000)));
}

// Large lists, as a list sorted afresh and what a search found, picked out of each other: each keeps its own
// order and holds, or loses, what the other does, or doesn't, whether the other's ids are of one library and
// numbered closely, of two libraries, or numbered far apart.
TEST(RecordLists, IntersectAndSubtractLargeListsInTheirOwnOrder)
{
    const auto id = [](int library, int number) { return RecordId{DatabaseKey(library), number}; };
    std::vector<RecordId> mine;
    for (int number = 20'000; number > 0; --number)
        mine.push_back(id(7, number * 7 % 20'011));
    mine.push_back(id(8, 3));
    const Engine::RecordList list(mine);
    struct Other {
        const char* name;
        std::function<bool(int)> holds; // Of the numbers up to 40,000 in the first library.
        std::vector<RecordId> more;
    };
    const Other others[] = {
        {"one library, close", [](int number) { return number % 3 == 0 || number > 30'000; }, {}},
        {"two libraries", [](int number) { return number % 5 == 0; }, {id(8, 3)}},
        {"far apart", [](int number) { return number % 2 == 0; }, {id(7, 1'000'000'000)}},
    };
    for (const auto& [name, holds, more] : others) {
        SCOPED_TRACE(name);
        std::vector<RecordId> theirs = more;
        for (int number = 0; number <= 40'000; ++number) {
            if (holds(number))
                theirs.push_back(id(7, number));
        }
        const Engine::RecordList other(theirs);
        const std::set<RecordId> held(theirs.begin(), theirs.end());
        std::vector<RecordId> both, only;
        for (const RecordId& one : mine)
            (held.contains(one) ? both : only).push_back(one);
        EXPECT_THAT(list.Intersection(other)->GetRecordIDs(), testing::ElementsAreArray(both));
        EXPECT_THAT(list.Difference(other)->GetRecordIDs(), testing::ElementsAreArray(only));
        // Taken out of a copy, what leaves is what they share.
        Engine::RecordList left(mine);
        std::vector<RecordId> taken;
        left.remove(other, &taken);
        EXPECT_THAT(taken, testing::ElementsAreArray(both));
        EXPECT_THAT(left.GetRecordIDs(), testing::ElementsAreArray(only));
    }
}

// Many ids into an empty list, as the selection of a list sorted afresh: each is held once, where it first
// came, none that names no record, and each is found at its place, whether they are of one library and
// numbered closely, of two libraries, or numbered far apart.
TEST(RecordLists, ManyIdsInNoOrderAreHeldOnceEachInTheOrderGiven)
{
    const auto id = [](int library, int number) { return RecordId{DatabaseKey(library), number}; };
    const std::pair<const char*, std::vector<RecordId>> more[] = {
        {"one library, close", {}}, {"two libraries", {id(8, 3)}}, {"far apart", {id(7, 1'000'000'000)}}};
    for (const auto& [name, extra] : more) {
        SCOPED_TRACE(name);
        std::vector<RecordId> given = extra;
        for (int step = 0; step < 30'000; ++step)
            given.push_back(id(7, step * 7 % 20'011)); // Each number a second time from 20,011 on, and 0.
        std::vector<RecordId> expected;
        std::set<RecordId> seen;
        for (const RecordId& one : given)
            if (one && seen.insert(one).second)
                expected.push_back(one);
        Engine::RecordList list;
        list.add(given);
        ASSERT_THAT(list.GetRecordIDs(), testing::ElementsAreArray(expected));
        for (std::size_t at = 0; at < expected.size(); at += 97)
            ASSERT_EQ(list.IndexOf(expected[at]), int(at));
        list.add(std::vector{id(7, 5), id(7, 20'012)});
        EXPECT_EQ(list.GetCount(), int(expected.size()) + 1);
    }
}
