#include "engine/store/StoreTest.h"

#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"

#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "services/IGroupsExtension.h"
#include "services/IImageCollection.h"
#include "services/ISyncService.h"
#include "services/ITermLists.h"
#include "support/AlertScript.h"
#include "support/FileSizeLimit.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/SharingOwner.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"
#include "web/sync/SyncTransport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>

namespace {

class Observer final : public CBaseObject<ISyncObserver> {
public:
    void OnSyncProgress(const char* caption, long done, long total) override
    {
        if (onProgress)
            onProgress(caption, done, total);
    }
    int AskBackup() override
    {
        ++backupQuestions;
        return backupAnswer;
    }
    bool AskForgetAccount() override
    {
        ++forgetQuestions;
        return forgetAnswer;
    }
    bool AskRevertLocalChanges() override
    {
        ++revertQuestions;
        return revertAnswer;
    }
    bool SignIn(SyncAccount& account) override
    {
        ++signIns;
        account = signInAs;
        return !signInAs.user.empty();
    }
    void OnSyncFinished(const SyncOutcome& finished) override
    {
        outcome = finished;
        done = true;
    }

    std::function<void(const char*, long, long)> onProgress;
    bool forgetAnswer = false;
    int forgetQuestions = 0;
    bool revertAnswer = false;
    int revertQuestions = 0;
    SyncAccount signInAs;
    int signIns = 0;
    int backupAnswer = 7;
    int backupQuestions = 0;
    SyncOutcome outcome;
    bool done = false;
};

SyncOutcome Sync(TestLibrary& library, CBasePtr<Observer> observer = CreateInstance<Observer>(),
                 SyncAccount account = {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword})
{
    CBasePtr<ISyncRun> run;
    EXPECT_EQ(GetSyncService()->StartSync(*library, account, observer, run), Status::Ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return observer->done; }, 120000));
    return observer->outcome;
}

// The library's references by title, with where each is.
std::map<std::string, RecordId> ByTitle(TestLibrary& library)
{
    std::map<std::string, RecordId> titles;
    for (const auto& database : {library.database(), library.trash()})
        for (const RecordId& id : IdsOf(*AllOf(*database)))
            titles[TextOf(id, Field::Title)] = id;
    return titles;
}

std::vector<std::string> MemberTitles(IDatabase& database, const std::string& groupName)
{
    for (const std::string& id : GroupsOf(database)->GetGroupIDs(GroupType::Plain))
        if (GroupOf(database, id)->GetName() == groupName) {
            auto titles = TextsOf(*GroupOf(database, id), Field::Title);
            std::ranges::sort(titles);
            return titles;
        }
    return {"no group " + groupName};
}

std::string GroupIdOf(IDatabase& database, const std::string& name, GroupType type = GroupType::Plain)
{
    for (const std::string& id : GroupsOf(database)->GetGroupIDs(type))
        if (GroupOf(database, id)->GetName() == name)
            return id;
    return {};
}

CBasePtr<IDatabaseSync> SyncOf(TestLibrary& library)
{
    CBasePtr<IDatabaseSync> sync;
    ThrowOnError(GetSyncService()->GetDatabaseSync(*library, sync));
    return sync;
}

long Count(TestLibrary& library, IDatabaseSync::SyncItemsStatus status)
{
    CBasePtr<IDatabaseSync::ISyncItemCursor> items;
    ThrowOnError(SyncOf(library)->GetItems(status, IDatabaseSync::kAllKinds, items));
    if (status == IDatabaseSync::kConflict) {
        // The count kept between writes answers as the items do, however the conflicts came and went.
        CBasePtr<IDatabaseSync::ISyncItemCursor> references;
        ThrowOnError(SyncOf(library)->GetItems(status, IDatabaseSync::kReference, references));
        long kept = -1;
        ThrowOnError(SyncOf(library)->CountConflicts(kept));
        EXPECT_EQ(kept, references->GetCount());
    }
    return items->GetCount();
}

std::string UsnOf(TestLibrary& library, DatabaseProperty property = DatabaseProperty::GroupUsn)
{
    std::string text;
    std::ignore = GetDatabaseExtension()->GetDatabaseProperty(*library, property, text);
    return text;
}

class SyncRunTest : public testing::Test {
protected:
    LoopbackSyncServer server;
    TestLibrary a{"A"};
    TestLibrary b{"B"};
};

TEST_F(SyncRunTest, AnEmptyAccountIsRefusedBeforeAnythingIsSent)
{
    a.add({{Field::Title, L"Kept"}});
    const SyncOutcome noUser = Sync(a, CreateInstance<Observer>(), {"", ""});
    EXPECT_EQ(noUser.status, 15);
    EXPECT_EQ(noUser.message, "Username cannot be empty");
    const SyncOutcome noPassword = Sync(a, CreateInstance<Observer>(), {LoopbackSyncServer::kUser, ""});
    EXPECT_EQ(noPassword.message, "Password cannot be empty");
    EXPECT_EQ(Count(a, IDatabaseSync::kNew), 1);
}

TEST_F(SyncRunTest, TwoLibrariesKeepInStepThroughTheAccount)
{
    std::vector<QMRecord> records;
    for (int i = 1; i <= 250; ++i)
        records.push_back(MakeRecord({{Field::Title, L"Paper " + std::to_wstring(i)},
                                      {Field::Author, L"Li, Bo\rKim, Ann"},
                                      {Field::Rating, L"60"}}));
    const auto added = IdsOf(*a.addAll(records));
    CStyledString italic(L"On ");
    italic.AddStyledText(L"Drosophila", {.face = Face::Italic});
    italic.AddStyledText(L" wings", {});
    a.change(added[0], {{Field::Title, italic}});
    const CPath pdf = a.folder().write("wings.pdf", std::string("%PDF-1.4\n\x01\x02 bytes\n", 18));
    a.attach(added[0], pdf);
    CBasePtr<IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*a, figures));
    std::string figure;
    const CPath plot = a.folder().write("plot.png", std::string("\x89PNG\r\n\x1a\n plot", 13));
    ThrowOnError(figures->AddFigure(plot.utf8(), figure));
    a.change(added[1], {{Field::Figure, Common::UTF8ToWide(figure)}, {Field::Caption, L"Wing veins"}});
    const auto reading = NewGroup(*a, "Reading", GroupType::Plain, {added[1], added[2]});
    const auto later = NewGroup(*a, "Later", GroupType::Plain, {added[3]});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "Thesis", {reading->GetID()}}));
    const auto smart = NewGroup(*a, "Rated", GroupType::Smart);
    ThrowOnError(smart->SetRule("SEARCH", "<QMQuery>rated</QMQuery>"));
    const auto combined = NewGroup(*a, "Both", GroupType::Combined);
    ThrowOnError(combined->SetRule("SET_SEARCH", "<set><group>" + reading->GetID() +
                                                     "</group><operator type=\"or\"/><group>" +
                                                     later->GetID() + "</group></set>"));

    auto first = CreateInstance<Observer>();
    const SyncOutcome uploaded = Sync(a, first);
    ASSERT_EQ(uploaded.status, 0) << uploaded.message;
    EXPECT_EQ(first->backupQuestions, 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    EXPECT_EQ(Sync(a).sent, 0);

    const SyncOutcome received = Sync(b);
    ASSERT_EQ(received.status, 0) << received.message;
    auto titles = ByTitle(b);
    ASSERT_EQ(titles.size(), 250u);
    EXPECT_EQ(RecordOf(titles.at("On Drosophila wings")).GetField(Field::Title), italic);
    EXPECT_EQ(TextOf(titles.at("Paper 2"), Field::Rating), "60");
    EXPECT_EQ(TextOf(titles.at("Paper 2"), Field::Author), "Li, Bo\rKim, Ann");
    EXPECT_EQ(CFileUtils::read(AttachmentOf(titles.at("On Drosophila wings"))), CFileUtils::read(pdf));
    std::string figurePath;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*b, figures));
    ThrowOnError(figures->GetFigurePath(TextOf(titles.at("Paper 2"), Field::Figure), figurePath));
    EXPECT_EQ(CFileUtils::read(figurePath), CFileUtils::read(plot));
    EXPECT_EQ(TextOf(titles.at("Paper 2"), Field::Caption), "Wing veins");
    EXPECT_THAT(MemberTitles(*b, "Reading"), ElementsAre("Paper 2", "Paper 3"));
    std::vector<StoredGroupSet> sets;
    ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*b), sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "Thesis");
    EXPECT_THAT(sets[0].memberIds, ElementsAre(GroupIdOf(*b, "Reading")));
    std::string rule;
    ThrowOnError(GroupOf(*b, GroupIdOf(*b, "Rated", GroupType::Smart))->GetRule("SEARCH", rule));
    EXPECT_EQ(rule, "<QMQuery>rated</QMQuery>");
    ThrowOnError(GroupOf(*b, GroupIdOf(*b, "Both", GroupType::Combined))->GetRule("SET_SEARCH", rule));
    EXPECT_EQ(rule, "<set><group>" + GroupIdOf(*b, "Reading") + "</group><operator type=\"or\"/><group>" +
                        GroupIdOf(*b, "Later") + "</group></set>");
    EXPECT_EQ(Sync(b).sent, 0);
    std::vector<SyncActivity> feed;
    ASSERT_OK(GetSyncService()->GetActivities(*b, feed));
    EXPECT_TRUE(std::ranges::any_of(feed, [](const SyncActivity& each) {
        return each.type == 8 && each.action == 1 && each.name == "Reading";
    }));
    EXPECT_EQ(std::ranges::count_if(feed, [](const SyncActivity& each) { return each.type == 1; }), 250);
    EXPECT_GE(feed.front().usn, feed.back().usn);

    // Trash, restore, regroup and delete for good: the other library follows each.
    const auto paper = [&](int n) { return ByTitle(a).at("Paper " + std::to_string(n)); };
    Trash(a, {paper(5)});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(ByTitle(b).at("Paper 5").database, b.trash()->GetKey());

    CBasePtr<IRecordList> restored;
    ThrowOnError(a.trash()->RestoreFromTrash(*ListOf({paper(5)}), nullptr, restored));
    ASSERT_OK(reading->RemoveRecord(paper(2)));
    ASSERT_OK(later->AddRecord(paper(2)));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(ByTitle(b).at("Paper 5").database, b->GetKey());
    EXPECT_THAT(MemberTitles(*b, "Reading"), ElementsAre("Paper 3"));
    EXPECT_THAT(MemberTitles(*b, "Later"), ElementsAre("Paper 2", "Paper 4"));

    ThrowOnError(a.trash()->DeleteRecords(*ListOf({Trash(a, {paper(7)})->GetRecordID(0)}), nullptr));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_FALSE(ByTitle(b).contains("Paper 7"));
    EXPECT_EQ(ByTitle(b).size(), 249u);

    // A's rating and B's read status of one reference both stay.
    a.change(paper(9), {{Field::Rating, L"100"}});
    b.change(ByTitle(b).at("Paper 9"), {{Field::ReadStatus, L"1"}});
    ASSERT_EQ(Sync(a).status, 0);
    const SyncOutcome both = Sync(b);
    ASSERT_EQ(both.status, 0);
    EXPECT_EQ(both.conflicts, 0);
    ASSERT_EQ(Sync(a).status, 0);
    for (TestLibrary* library : {&a, &b}) {
        const RecordId id = ByTitle(*library).at("Paper 9");
        EXPECT_EQ(TextOf(id, Field::Rating), "100");
        EXPECT_EQ(TextOf(id, Field::ReadStatus), "1");
    }
}

// A reference that comes from the server takes the dates that the server holds for it, not those of its
// download, so that Recently Added lists the same references in every library of the account.
TEST_F(SyncRunTest, AReceivedReferenceKeepsTheServersDates)
{
    const RecordId id = a.add({{Field::Title, L"Dated"}});
    ASSERT_EQ(Sync(a).status, 0);
    // As though the server had had it for years.
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(store, "UPDATE items SET created = 1000000000000, updated = 1100000000000",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(store);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Dated");
    EXPECT_EQ(RecordOf(other).GetTimestamps().added, 1000000000);
    EXPECT_EQ(RecordOf(other).GetTimestamps().updated, 1100000000);
    EXPECT_NE(RecordOf(id).GetTimestamps().added, 1000000000);

    // Content that the server changed, taken where only the rating changed meanwhile, is dated so too.
    a.change(id, {{Field::Title, L"Dated again"}});
    ASSERT_EQ(Sync(a).status, 0);
    b.change(other, {{Field::Rating, L"80"}});
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(store, "UPDATE items SET updated = 1200000000000", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(store);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(TextOf(other, Field::Title), "Dated again");
    EXPECT_EQ(RecordOf(other).GetTimestamps().added, 1000000000);
    EXPECT_EQ(RecordOf(other).GetTimestamps().updated, 1200000000);
}

class SyncConflictTest : public SyncRunTest, public testing::WithParamInterface<bool> {};

TEST_P(SyncConflictTest, ATitleEditedOnBothSidesWaitsForTheUserAndThenConverges)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Draft");
    // A's rating of it, given meanwhile, isn't the user's to choose: it stays, whichever title is kept.
    b.change(other, {{Field::Title, L"Title of B"}});
    a.change(id, {{Field::Title, L"Title of A"}, {Field::Rating, L"80"}});
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 0);
    const SyncOutcome met = Sync(b);
    ASSERT_EQ(met.status, 0);
    EXPECT_EQ(met.conflicts, 1);
    EXPECT_EQ(TextOf(other, Field::Title), "Title of B");
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 1);

    std::vector<SyncConflict> conflicts;
    SyncOutcome fetched;
    ASSERT_OK(GetSyncService()->GetConflicts(*b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                             {}, nullptr, conflicts, fetched));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].record, other.number);
    EXPECT_THAT(conflicts[0].differing, ElementsAre(Field::Title));
    QMRecord server;
    ASSERT_TRUE(LoadXML(conflicts[0].serverVersion, server));
    EXPECT_EQ(server.GetField(Field::Title).text(), L"Title of A");

    // Either side's choice reaches the other and leaves no conflict behind.
    const bool keepServer = GetParam();
    ASSERT_OK(
        GetSyncService()->KeepVersion(*b, other.number, keepServer ? &conflicts[0].serverVersion : nullptr));
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 0);
    EXPECT_EQ(Sync(b).conflicts, 0);
    ASSERT_EQ(Sync(a).status, 0);
    const std::string kept = keepServer ? "Title of A" : "Title of B";
    EXPECT_EQ(TextOf(id, Field::Title), kept);
    EXPECT_EQ(TextOf(other, Field::Title), kept);
    EXPECT_EQ(TextOf(id, Field::Rating), "80");
    EXPECT_EQ(TextOf(other, Field::Rating), "80");
    EXPECT_EQ(Count(a, IDatabaseSync::kConflict) + Count(b, IDatabaseSync::kConflict), 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kChanged), 0);
}

INSTANTIATE_TEST_SUITE_P(EitherVersion, SyncConflictTest, testing::Bool());

// Edits the reference online as the online library does, or any client that is no library: what it sends
// carries no library's foreign keys, and the server keeps those of the library that uploaded it.
void EditOnline(TestLibrary& library, const RecordId& id, const std::map<Field, std::wstring>& fields)
{
    CBasePtr<IDatabaseSync::ISyncItem> item;
    ThrowOnError(SyncOf(library)->GetItemByID(IDatabaseSync::kReference, id.number, "", item));
    std::vector<std::string> guids{item->GetSyncInfo().guid};
    QMWebSync::RecordMap references;
    const QMWebSync::Bag bag = QMWebSync::NewSyncBag();
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    bag->SetInfo(Transfer::kGUIDs, &guids);
    bag->SetInfo(Transfer::kRecordMap, &references);
    bag->SetInfo(Transfer::kWithContent, L"1");
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, bag);
    QMWebSync::GetReferences(service, bag);
    ASSERT_EQ(references.size(), 1u);
    QMWebSync::CSyncChunk& reference = references.begin()->second;
    ASSERT_TRUE(reference.foreignKeys.fromDesktop());
    reference.foreignKeys = {};
    reference.biblioContentUpdated = "1";
    for (const auto& [field, text] : fields)
        reference.fields[static_cast<int>(field)] = text;
    QMWebSync::UpdateReference(service, bag);
    ASSERT_EQ(reference.failure, "");
}

// A field changed online and in the library that uploaded the reference is a conflict like any other: the
// server's copy names that library still, but it says nothing of who changed it last. The library keeps its
// text until the user chooses, and the online one is the conflict's other side; a field that only the server
// changed is taken at once.
// What a sync brings in joins the term lists only where the user has new terms added as references are
// entered: whether it comes as a new reference, a changed one, a change merged into one changed here or the
// server's version kept in a conflict.
TEST_F(SyncRunTest, ReceivedReferencesAddTermsOnlyWhereTheUserHasThemAdded)
{
    const auto keywords = [](TestLibrary& library) {
        const CBasePtr<ITermList> list =
            GetTermLists(library.database().get())->GetListForField(Field::Keywords);
        std::vector<std::string> all;
        for (int i = 0; i < list->GetTermCount(); ++i)
            all.push_back(list->GetTerm(i).text);
        return all;
    };
    const auto restore = qScopeGuard([] { Common::Preferences::bUpdateTermsOnEntry.reset(); });
    const RecordId id = a.add({{Field::Title, L"Mice"}, {Field::Keywords, L"hippocampus"}});
    ASSERT_EQ(Sync(a).status, 0);
    Common::Preferences::bUpdateTermsOnEntry = false;
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId there = ByTitle(b).at("Mice");
    a.change(id, {{Field::Keywords, L"hippocampus\rcortex"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    a.change(id, {{Field::Keywords, L"hippocampus\rcortex\rstriatum"}});
    ASSERT_EQ(Sync(a).status, 0);
    b.change(there, {{Field::Notes, L"read twice"}});
    const SyncOutcome merged = Sync(b);
    ASSERT_EQ(merged.status, 0) << merged.message;
    EXPECT_EQ(merged.conflicts, 0);
    EXPECT_EQ(TextOf(there, Field::Keywords), "hippocampus\rcortex\rstriatum");
    EXPECT_THAT(keywords(b), IsEmpty());

    EditOnline(b, there, {{Field::Keywords, L"hippocampus\rthalamus"}});
    b.change(there, {{Field::Keywords, L"hippocampus\rpallidum"}});
    const SyncOutcome met = Sync(b);
    ASSERT_EQ(met.status, 0) << met.message;
    ASSERT_EQ(met.conflicts, 1);
    std::vector<SyncConflict> conflicts;
    SyncOutcome fetched;
    ASSERT_OK(GetSyncService()->GetConflicts(*b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                             {}, nullptr, conflicts, fetched));
    ASSERT_EQ(conflicts.size(), 1u);
    ASSERT_OK(GetSyncService()->KeepVersion(*b, there.number, &conflicts[0].serverVersion));
    EXPECT_EQ(TextOf(there, Field::Keywords), "hippocampus\rthalamus");
    EXPECT_THAT(keywords(b), IsEmpty());

    Common::Preferences::bUpdateTermsOnEntry = true;
    TestLibrary c{"C"};
    ASSERT_EQ(Sync(c).status, 0);
    EXPECT_THAT(keywords(c), ElementsAre("hippocampus", "thalamus"));
}

TEST_F(SyncRunTest, ATitleEditedOnlineAndInItsOwnLibraryWaitsForTheUser)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}, {Field::Year, L"2019"}});
    ASSERT_EQ(Sync(a).status, 0);
    EditOnline(a, id, {{Field::Title, L"Title online"}, {Field::Year, L"2020"}});
    a.change(id, {{Field::Title, L"Title of A"}});
    const SyncOutcome met = Sync(a);
    ASSERT_EQ(met.status, 0);
    EXPECT_EQ(met.conflicts, 1);
    EXPECT_EQ(TextOf(id, Field::Title), "Title of A");
    EXPECT_EQ(TextOf(id, Field::Year), "2020");
    EXPECT_EQ(Count(a, IDatabaseSync::kConflict), 1);

    std::vector<SyncConflict> conflicts;
    SyncOutcome fetched;
    ASSERT_OK(GetSyncService()->GetConflicts(*a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                             {}, nullptr, conflicts, fetched));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_THAT(conflicts[0].differing, ElementsAre(Field::Title));
    QMRecord online;
    ASSERT_TRUE(LoadXML(conflicts[0].serverVersion, online));
    EXPECT_EQ(online.GetField(Field::Title).text(), L"Title online");

    ASSERT_OK(GetSyncService()->KeepVersion(*a, id.number, &conflicts[0].serverVersion));
    ASSERT_EQ(Sync(a).conflicts, 0);
    ASSERT_EQ(Sync(b).status, 0);
    for (TestLibrary* library : {&a, &b}) {
        const RecordId kept = ByTitle(*library).at("Title online");
        EXPECT_EQ(TextOf(kept, Field::Year), "2020");
    }
    EXPECT_EQ(Count(a, IDatabaseSync::kConflict) + Count(a, IDatabaseSync::kChanged), 0);
}

// The conflict of a reference deleted here for good goes with it, and one that comes again is counted.
TEST_F(SyncRunTest, AConflictGoesWithItsReferenceDeletedForGood)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Draft");
    b.change(other, {{Field::Title, L"Title of B"}});
    a.change(id, {{Field::Title, L"Title of A"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).conflicts, 1);
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 1);

    ThrowOnError(b.trash()->DeleteRecords(*ListOf({Trash(b, {other})->GetRecordID(0)}), nullptr));
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 0);
}

// Fields that each side changed alone are merged, and only a field that both changed waits for the user, who
// is shown that field: whichever version the user keeps, the other fields' changes of both sides stay.
struct FieldEdits {
    Field ofB;
    long conflicts;
};

class FieldMergeTest : public SyncRunTest, public testing::WithParamInterface<FieldEdits> {};

TEST_P(FieldMergeTest, ChangesOfDifferentFieldsMergeAndOfOneFieldWaitForTheUser)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}, {Field::Year, L"2019"}, {Field::Notes, L"First"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Draft");
    a.change(id, {{Field::Notes, L"Notes of A"}, {Field::Author, L"Li, Bo"}});
    b.change(other, {{GetParam().ofB, L"Of B"}, {Field::Keywords, L"wings"}});
    ASSERT_EQ(Sync(a).status, 0);
    const SyncOutcome met = Sync(b);
    ASSERT_EQ(met.status, 0);
    EXPECT_EQ(met.conflicts, GetParam().conflicts);
    // A's author comes in at once either way.
    EXPECT_EQ(TextOf(other, Field::Author), "Li, Bo");
    if (met.conflicts) {
        std::vector<SyncConflict> conflicts;
        SyncOutcome fetched;
        ASSERT_OK(GetSyncService()->GetConflicts(
            *b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, {}, nullptr, conflicts, fetched));
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_THAT(conflicts[0].differing, ElementsAre(Field::Notes));
        ASSERT_OK(GetSyncService()->KeepVersion(*b, other.number, &conflicts[0].serverVersion));
    }
    ASSERT_EQ(Sync(b).status, 0);
    ASSERT_EQ(Sync(a).status, 0);
    for (const RecordId& each : {id, other}) {
        EXPECT_EQ(TextOf(each, Field::Notes), "Notes of A");
        EXPECT_EQ(TextOf(each, Field::Author), "Li, Bo");
        EXPECT_EQ(TextOf(each, Field::Keywords), "wings");
        EXPECT_EQ(TextOf(each, Field::Year), GetParam().ofB == Field::Year ? "Of B" : "2019");
    }
    EXPECT_EQ(Count(a, IDatabaseSync::kConflict) + Count(b, IDatabaseSync::kConflict), 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kChanged), 0);
    EXPECT_EQ(Sync(a).received + Sync(b).received, 0);
}

INSTANTIATE_TEST_SUITE_P(OtherOrSameField, FieldMergeTest,
                         testing::Values(FieldEdits{Field::Year, 0}, FieldEdits{Field::Notes, 1}),
                         [](const auto& info) { return info.param.conflicts ? "SameField" : "OtherFields"; });

// A reference whose content changed on one side alone is no conflict, whatever else changed on the other:
// it takes that content and keeps the other's change, where it waited for the user to choose between the
// content as it was and as it is, and a reference moved to the Trash meanwhile waited for good.
class OneSidedContentTest : public SyncRunTest, public testing::WithParamInterface<bool> {};

TEST_P(OneSidedContentTest, TakesTheOtherSidesContentAndKeepsItsOwnChange)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    a.change(id, {{Field::Title, L"Title of A"}});
    ASSERT_EQ(Sync(a).status, 0);
    const bool trash = GetParam();
    RecordId other = ByTitle(b).at("Draft");
    if (trash) {
        CBasePtr<IRecordList> trashed;
        ASSERT_OK(b->MoveToTrash(*ListOf({other}), nullptr, trashed));
        other = IdsOf(*trashed).front();
    } else {
        b.change(other, {{Field::Rating, L"100"}});
    }
    const SyncOutcome met = Sync(b);
    ASSERT_EQ(met.status, 0);
    EXPECT_EQ(met.conflicts, 0);
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 0);
    EXPECT_EQ(TextOf(other, Field::Title), "Title of A");

    ASSERT_EQ(Sync(a).status, 0);
    for (TestLibrary* library : {&a, &b}) {
        EXPECT_EQ((*library)->GetRecordCount(), trash ? 0 : 1);
        EXPECT_EQ(library->trash()->GetRecordCount(), trash ? 1 : 0);
        const RecordId kept = ByTitle(*library).at("Title of A");
        if (!trash)
            EXPECT_EQ(TextOf(kept, Field::Rating), "100");
    }
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kChanged), 0);
}

INSTANTIATE_TEST_SUITE_P(TrashOrRating, OneSidedContentTest, testing::Bool());

TEST_F(SyncRunTest, AServerThatGoesAwayMidwayLosesNothingAndDoublesNothing)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>20</max-entries>");
    AddNumbered(a, 120);
    ASSERT_EQ(Sync(a).status, 0);

    auto watching = CreateInstance<Observer>();
    watching->onProgress = [&](const char* caption, long, long total) {
        if (std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0)
            server.stop();
    };
    const SyncOutcome broken = Sync(b, watching);
    EXPECT_EQ(broken.status, 12);
    EXPECT_EQ(broken.message, "Quillmark could not connect to the online sync service.\n\n"
                              "This may be due to a temporary Internet or Server error. Please try again.");
    EXPECT_GT(b->GetRecordCount(), 0);
    EXPECT_LT(b->GetRecordCount(), 120);

    server.restart();
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(ByTitle(b).size(), 120u);
    EXPECT_EQ(b->GetRecordCount(), 120);
    EXPECT_EQ(Sync(a).received, 0);
    EXPECT_EQ(a->GetRecordCount(), 120);
}

// The progress moves on as the chunks of each page are applied, not only as the pages come.
TEST_F(SyncRunTest, TheProgressFollowsTheChunksAsTheyAreApplied)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>10</max-entries>");
    const auto added = IdsOf(*AddNumbered(a, 30));
    NewGroup(*a, "Reading", GroupType::Plain, {added[0]});
    // Also where a page ends with a reference whose file is fetched after it.
    for (const RecordId& id : added)
        a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 " + TextOf(id, Field::Title)));
    ASSERT_EQ(Sync(a).status, 0);

    auto watching = CreateInstance<Observer>();
    std::map<std::string, std::vector<std::pair<long, long>>> shown;
    watching->onProgress = [&](const char* caption, long done, long total) {
        if (total > 0)
            shown[caption].emplace_back(done, total);
    };
    ASSERT_EQ(Sync(b, watching).status, 0);
    ASSERT_EQ(b->GetRecordCount(), 30);
    EXPECT_THAT(shown["IDS_SYNC_RETRIEVING_GROUPS"],
                testing::ElementsAre(testing::Pair(0, 1), testing::Pair(1, 1)));
    // Each page of references goes from none of its chunks up to all of them, one at a time here, before the
    // next page comes.
    const auto& references = shown["IDS_SYNC_RETRIEVING_REFERENCES"];
    ASSERT_FALSE(references.empty());
    long pages = 0;
    for (std::size_t each = 0; each < references.size(); ++each) {
        const auto [done, total] = references[each];
        if (done == 0) {
            ++pages;
            EXPECT_TRUE(each == 0 || references[each - 1].first == references[each - 1].second);
        } else {
            EXPECT_EQ(references[each - 1], std::pair(done - 1, total));
        }
    }
    EXPECT_GE(pages, 3);
    EXPECT_EQ(references.back().first, references.back().second);
}

// What the library can't store, as on a full disk, is told as the library tells it, and comes with the next
// sync: the run gave the user only the service's number for it.
TEST_F(SyncRunTest, WhatTheLibraryCannotStoreIsToldAndComesNextTime)
{
    AddNumbered(a, 30);
    ASSERT_EQ(Sync(a).status, 0);
    auto storing = CreateInstance<Observer>();
    std::optional<FileSizeLimit> full;
    storing->onProgress = [&](const char* caption, long, long total) {
        if (std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0 && !full)
            full.emplace(1);
    };
    const SyncOutcome refused = Sync(b, storing);
    full.reset();
    EXPECT_EQ(refused.status, 16);
    EXPECT_THAT(refused.message, testing::Not(testing::IsEmpty()));
    EXPECT_THAT(refused.message, testing::Not(testing::HasSubstr("(error")));
    EXPECT_EQ(refused.received, b->GetRecordCount());

    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(ByTitle(b).size(), 30u);
}

// A slice of what the server sent that can't be stored whole is undone, and its references go again one at a
// time, so that only the failing one fails: those of them that the slice had joined to the library's own,
// in a first sync of a library that holds the same, join them again, not taken in beside them. The library's
// reference that the failing one is doesn't go up beside it as a new one: the next sync joins them.
TEST_F(SyncRunTest, ReferencesJoinedInAnUndoneSliceJoinAgainAndAreNotDoubled)
{
    AddNumbered(a, 30);
    AddNumbered(b, 30);
    ASSERT_EQ(Sync(a).status, 0);
    // The library can't mark the last of the server's references with its GUID once the first has its own,
    // as though it couldn't store it: an index of the test's allows only one of the two.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(a.path().utf8().c_str(), &other), SQLITE_OK);
    sqlite3_stmt* ends = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other,
                                 "SELECT (SELECT guid FROM sync_item WHERE kind = 1 AND record = 1),"
                                 " (SELECT guid FROM sync_item WHERE kind = 1 AND record = 30)",
                                 -1, &ends, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(ends), SQLITE_ROW);
    const std::string first = reinterpret_cast<const char*>(sqlite3_column_text(ends, 0));
    const std::string last = reinterpret_cast<const char*>(sqlite3_column_text(ends, 1));
    sqlite3_finalize(ends);
    sqlite3_close(other);
    ASSERT_NE(first, last);
    ASSERT_EQ(sqlite3_open(b.path().utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           ("CREATE UNIQUE INDEX unstorable ON sync_item (kind) WHERE guid IN ('" + first +
                            "', '" + last + "')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    const SyncOutcome outcome = Sync(b);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.matched, 29);
    // The one that couldn't be stored is left to the next sync; each of the others is the library's own once.
    std::map<std::string, int> copies;
    for (const std::string& title : TextsOf(*AllOf(*b.database()), Field::Title))
        ++copies[title];
    copies.erase("Record 30");
    EXPECT_EQ(copies.size(), 29u);
    EXPECT_THAT(copies, testing::Each(testing::Pair(testing::_, 1)));
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(Sync(a).received, 0);
    EXPECT_EQ(a->GetRecordCount(), 30);

    ASSERT_EQ(sqlite3_open(b.path().utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP INDEX unstorable", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const SyncOutcome next = Sync(b);
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.matched, 1);
    EXPECT_EQ(next.sent, 0);
    EXPECT_EQ(b->GetRecordCount(), 30);
    EXPECT_EQ(ByTitle(b).size(), 30u);
    EXPECT_EQ(Count(b, IDatabaseSync::kSynced), 30);
    EXPECT_EQ(Sync(a).received, 0);
    EXPECT_EQ(a->GetRecordCount(), 30);
}

// Two of the library's references of the same content are two of the server's, in a first sync. The one held
// back for a server's reference that fails is no other's to join, nor another failing one's to be held back
// for: the other joins the other, or is held back too, and nothing goes up beside them. The parameter is how
// many of the two fail, the first of them always.
class HeldBackTwinTest : public SyncRunTest, public testing::WithParamInterface<int> {};

TEST_P(HeldBackTwinTest, IsNoOtherReferencesAndGoesNotUpBesideIt)
{
    const int failing = GetParam();
    const std::vector<QMRecord> records = {MakeRecord({{Field::Title, L"Before"}}),
                                           MakeRecord({{Field::Title, L"Twin"}}),
                                           MakeRecord({{Field::Title, L"Twin"}})};
    a.addAll(records);
    b.addAll(records);
    ASSERT_EQ(Sync(a).status, 0);
    // The server's references as they come, by the index of the test's that lets only the first be stored.
    std::vector<std::string> guids;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(a.path().utf8().c_str(), &other), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT guid FROM sync_item WHERE kind = 1 ORDER BY usn", -1, &rows,
                                 nullptr),
              SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW)
        guids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
    sqlite3_finalize(rows);
    sqlite3_close(other);
    ASSERT_EQ(guids.size(), 3u);
    std::string unstorable = "'" + guids[0] + "'";
    for (int each = 1; each <= failing; ++each)
        unstorable += ", '" + guids[static_cast<std::size_t>(each)] + "'";
    ASSERT_EQ(sqlite3_open(b.path().utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            other,
            ("CREATE UNIQUE INDEX unstorable ON sync_item (kind) WHERE guid IN (" + unstorable + ")").c_str(),
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);

    const SyncOutcome outcome = Sync(b);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.matched, 3 - failing);
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(Sync(a).received, 0);
    EXPECT_EQ(a->GetRecordCount(), 3);

    ASSERT_EQ(sqlite3_open(b.path().utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP INDEX unstorable", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const SyncOutcome next = Sync(b);
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.matched, failing);
    EXPECT_EQ(next.sent, 0);
    EXPECT_EQ(b->GetRecordCount(), 3);
    EXPECT_EQ(Count(b, IDatabaseSync::kSynced), 3);
    EXPECT_EQ(Sync(a).received, 0);
    EXPECT_EQ(a->GetRecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(OneOrBoth, HeldBackTwinTest, testing::Values(1, 2));

// An answer is stored while the next batch is out. Where that batch's call fails, dropped or answered with a
// fault, or each of its references with the end of the session, or the library can't store the answer then,
// as on a full disk or while another program holds its writing, the run ends with its reason once that batch
// is back, sending no further batch, the answer is kept where it can be, and counted as sent only then, and
// the next sync sends the rest, each reference once. An answer that couldn't be stored is stored as the run
// ends, once the library lets it.
enum class Break {
    DiskFills,
    LibraryLocked,
    LibraryLockedAWhile,
    ServerGoes,
    CallDropped,
    ServerFails,
    SessionEnds
};

// Another connection holds the library's writing from its start for as long as it is asked to, on a thread of
// its own, or until it goes.
class WriteLock {
public:
    WriteLock(const CPath& library, std::chrono::milliseconds held)
        : m_thread([this, path = library.utf8(), held] {
              sqlite3* other = nullptr;
              sqlite3_open(path.c_str(), &other);
              m_taken.set_value(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
                                SQLITE_OK);
              std::unique_lock lock(m_mutex);
              m_wake.wait_for(lock, held, [this] { return m_ending; });
              sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
              sqlite3_close(other);
          })
    {
        EXPECT_TRUE(m_taken.get_future().get());
    }
    ~WriteLock()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    std::promise<bool> m_taken;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_thread;
};

class BrokenBatchTest : public SyncRunTest, public testing::WithParamInterface<Break> {};

TEST_P(BrokenBatchTest, EndsTheRunKeepsTheAnswerAndNothingGoesTwice)
{
    const Break how = GetParam();
    // The second batch is held, unanswered, until the gate opens or the server stops: else the server can
    // answer it in the millisecond or two that the test's thread takes, on a loaded machine, to stop it, and
    // the run goes on to the third batch.
    if (how == Break::CallDropped || how == Break::ServerGoes)
        server.restart({"--hold-after-writes", "1"});
    else if (how == Break::ServerFails)
        server.restart({"--fault-after-writes", "1"});
    else if (how == Break::SessionEnds)
        server.restart({"--end-sessions-after-writes", "1"});
    AddNumbered(a, 250);
    auto watching = CreateInstance<Observer>();
    std::optional<FileSizeLimit> full;
    // Past the library's wait for its lock, and then let go while the run, failing, waits for it again.
    std::optional<WriteLock> locked;
    // The gate opens once the server holds the batch: opened before, it would let the batch through.
    QTimer dropping;
    QObject::connect(&dropping, &QTimer::timeout, [&] {
        if (!server.holds())
            return;
        server.openGate();
        dropping.stop();
    });
    int reports = 0;
    watching->onProgress = [&](const char* caption, long, long) {
        // As the second batch goes, before the answer to the first is stored: the first report is of the
        // count, the second of the first batch.
        if (std::string_view(caption) != "IDS_SYNC_SENDING_UPDATES" || ++reports != 3)
            return;
        if (how == Break::DiskFills)
            full.emplace(1);
        else if (how == Break::LibraryLocked)
            locked.emplace(a.path(), std::chrono::minutes(10));
        else if (how == Break::LibraryLockedAWhile)
            locked.emplace(a.path(), std::chrono::milliseconds(3000));
        else if (how == Break::ServerGoes)
            server.stop();
        else if (how == Break::CallDropped)
            dropping.start(5);
    };
    const SyncOutcome broken = Sync(a, watching);
    full.reset();
    locked.reset();
    const bool unstored =
        how == Break::DiskFills || how == Break::LibraryLocked || how == Break::LibraryLockedAWhile;
    EXPECT_EQ(broken.status, unstored || how == Break::SessionEnds ? 16 : 12);
    EXPECT_THAT(broken.message, testing::Not(testing::IsEmpty()));
    EXPECT_THAT(broken.message, testing::Not(testing::HasSubstr("(error")));
    if (how == Break::SessionEnds)
        EXPECT_EQ(broken.message, "The session has ended. Please sign in again.");
    // The count, the first batch and the second, of three.
    EXPECT_EQ(reports, 3);
    const long kept = Count(a, IDatabaseSync::kSynced);
    if (!unstored)
        EXPECT_GE(kept, 100);
    EXPECT_EQ(broken.sent, kept);
    if (how == Break::LibraryLockedAWhile)
        EXPECT_EQ(kept, 200);

    if (how == Break::ServerGoes)
        server.restart({}); // Without the hold.
    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0);
    EXPECT_EQ(rest.sent, 250 - kept);
    EXPECT_EQ(a->GetRecordCount(), 250);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 250);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 250);
    EXPECT_EQ(ByTitle(b).size(), 250u);
}

INSTANTIATE_TEST_SUITE_P(DiskLockServerCallFaultOrSession, BrokenBatchTest,
                         testing::Values(Break::DiskFills, Break::LibraryLocked, Break::LibraryLockedAWhile,
                                         Break::ServerGoes, Break::CallDropped, Break::ServerFails,
                                         Break::SessionEnds));

// Written by the window's thread past the size that a full disk allows, as a commit does.
std::atomic<bool> gMainThreadWriteRefused = false;
pthread_t gMainThread;

// The first batch is answered late, so that its answer is stored while the second batch is out; the disk is
// full then, and has room again once that store has failed, and the second batch is dropped unanswered. The
// answer is stored as the run ends, the library standing at the server's numbers for it, so that the next
// sync fetches none of it back: the numbers of the store that failed are the library's again.
TEST_F(SyncRunTest, AnAnswerStoredAfterAFailedStoreLeavesTheLibraryAtItsNumbers)
{
    server.restart({"--spoil-after-writes", "0", "--spoil", "slow", "--hold-after-writes", "1"});
    AddNumbered(a, 250);
    gMainThread = pthread_self();
    gMainThreadWriteRefused = false;
    std::optional<FileSizeLimit> full;
    QTimer freeing;
    QObject::connect(&freeing, &QTimer::timeout, [&] {
        if (gMainThreadWriteRefused)
            full.reset();
        if (full || !server.holds())
            return;
        server.openGate();
        freeing.stop();
    });
    int reports = 0;
    auto watching = CreateInstance<Observer>();
    watching->onProgress = [&](const char* caption, long, long) {
        // As the second batch goes: the first report is of the count, the second of the first batch.
        if (std::string_view(caption) != "IDS_SYNC_SENDING_UPDATES" || ++reports != 3)
            return;
        full.emplace(1);
        std::signal(SIGXFSZ, [](int) {
            if (pthread_equal(pthread_self(), gMainThread))
                gMainThreadWriteRefused = true;
        });
        freeing.start(5);
    };
    const SyncOutcome broken = Sync(a, watching);
    full.reset();
    EXPECT_EQ(broken.status, 16) << broken.message;
    EXPECT_TRUE(gMainThreadWriteRefused);
    EXPECT_EQ(broken.sent, 100);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 100);
    EXPECT_EQ(UsnOf(a), "100");

    server.restart({});
    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0);
    EXPECT_EQ(rest.received, 0);
    EXPECT_EQ(rest.sent, 150);
    EXPECT_EQ(UsnOf(a), "250");
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(ByTitle(b).size(), 250u);
}

// A server that carries out an upload's request, of new references or of changed ones, and then spoils its
// answer: cuts it off, sends a fault in its place, answers the first two references with each other's,
// refuses each of its references, or answers so late that the user cancels while the next batch's request is
// ready. The next sync with a sound server leaves it holding each reference once, as changed, and each
// reference here marked with the server's for it.
struct SpoiledAnswer {
    const char* spoil;
    int writesBefore;
    bool cancelled = false;
    bool changed = false;
};

class SpoiledAnswerTest : public SyncRunTest, public testing::WithParamInterface<SpoiledAnswer> {};

TEST_P(SpoiledAnswerTest, TheNextSyncLeavesEachReferenceOnceAndMarkedAsTheServerHoldsIt)
{
    const SpoiledAnswer how = GetParam();
    const auto all = AddNumbered(a, 250);
    if (how.changed) {
        ASSERT_EQ(Sync(a).status, 0);
        int changed = 0;
        ASSERT_OK(GetDatabaseExtension()->MoveField(
            *all, {.source = Field::Title, .destination = Field::Notes, .copy = true}, nullptr, changed));
        ASSERT_EQ(changed, 250);
    }
    server.restart({"--spoil-after-writes", QString::number(how.writesBefore), "--spoil", how.spoil});
    auto watching = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    int reports = 0;
    watching->onProgress = [&](const char* caption, long, long) {
        // Once the spoiled batch has gone and the next one is ready: the first report is of the count.
        if (how.cancelled && std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" &&
            ++reports == how.writesBefore + 2)
            QTimer::singleShot(1000, [&] { run->Cancel(); });
    };
    ASSERT_EQ(GetSyncService()->StartSync(*a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          watching, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->done; }, 120000));
    if (how.cancelled)
        EXPECT_EQ(watching->outcome.status, 18);
    EXPECT_GT(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);

    server.restart({});
    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0) << rest.message;
    EXPECT_EQ(rest.failedItems, 0);
    EXPECT_EQ(a->GetRecordCount(), 250);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 250);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 250);
    const auto here = ByTitle(a), there = ByTitle(b);
    ASSERT_EQ(there.size(), 250u);
    const auto guidOf = [](TestLibrary& library, const RecordId& id) {
        CBasePtr<IDatabaseSync::ISyncItem> item;
        EXPECT_EQ(SyncOf(library)->GetItemByID(IDatabaseSync::kReference, id.number, "", item), Status::Ok);
        return item ? item->GetSyncInfo().guid : std::string();
    };
    for (const auto& [title, id] : here) {
        EXPECT_EQ(guidOf(a, id), guidOf(b, there.at(title))) << title;
        if (how.changed)
            EXPECT_EQ(TextOf(there.at(title), Field::Notes), title);
    }
    EXPECT_EQ(Sync(a).received, 0);
}

INSTANTIATE_TEST_SUITE_P(CutFaultSwappedRefusedOrLate, SpoiledAnswerTest,
                         testing::Values(SpoiledAnswer{"cut", 0}, SpoiledAnswer{"cut", 1},
                                         SpoiledAnswer{"fault", 1}, SpoiledAnswer{"swap", 0},
                                         SpoiledAnswer{"swap", 1}, SpoiledAnswer{"refuse", 1},
                                         SpoiledAnswer{"slow", 1, true}, SpoiledAnswer{"cut", 1, false, true},
                                         SpoiledAnswer{"swap", 1, false, true},
                                         SpoiledAnswer{"slow", 1, true, true}),
                         [](const testing::TestParamInfo<SpoiledAnswer>& info) {
                             return std::string(info.param.spoil) + "After" +
                                    std::to_string(info.param.writesBefore) +
                                    (info.param.changed ? "Changed" : "New");
                         });

// A reference goes up, new or changed, and the user edits its title again before the next sync. Where the
// server carried out the upload and its answer was lost, what it holds is the library's own: the edit goes up
// with no conflict. Where it carried out nothing, and the other library changed the title meanwhile, the
// titles are in conflict as ever.
struct LostAnswer {
    const char* name;
    bool synced;      // The reference had been synced before.
    bool carriedOut;  // The server stored the upload: its answer is cut off. Else it answers with a fault.
    bool editedThere; // The other library changed the title meanwhile.
};

class LostAnswerTest : public SyncRunTest, public testing::WithParamInterface<LostAnswer> {};

TEST_P(LostAnswerTest, TheNextEditGoesUpAsTheLibrarysOwnUnlessTheOtherSideChangedIt)
{
    const LostAnswer how = GetParam();
    const RecordId id = a.add({{Field::Title, L"Draft"}, {Field::Year, L"2019"}});
    if (how.synced) {
        ASSERT_EQ(Sync(a).status, 0);
        a.change(id, {{Field::Title, L"Sent"}, {Field::Year, L"2020"}});
    }
    server.restart({how.carriedOut ? "--spoil-after-writes" : "--fault-after-writes", "0"});
    ASSERT_NE(Sync(a).status, 0);
    server.restart({});
    if (how.editedThere) {
        ASSERT_EQ(Sync(b).status, 0);
        b.change(ByTitle(b).begin()->second, {{Field::Title, L"Title of B"}});
        ASSERT_EQ(Sync(b).status, 0);
    }
    a.change(id, {{Field::Title, L"Title of A"}, {Field::Year, L"2021"}});
    const SyncOutcome next = Sync(a);
    ASSERT_EQ(next.status, 0) << next.message;
    EXPECT_EQ(next.conflicts, how.editedThere ? 1 : 0);
    EXPECT_EQ(TextOf(id, Field::Title), "Title of A");
    EXPECT_EQ(TextOf(id, Field::Year), "2021");
    if (how.editedThere) {
        // The year is the library's to keep, whichever title the user chooses.
        std::vector<SyncConflict> conflicts;
        SyncOutcome fetched;
        ASSERT_OK(GetSyncService()->GetConflicts(
            *a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, {}, nullptr, conflicts, fetched));
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_THAT(conflicts[0].differing, ElementsAre(Field::Title));
        QMRecord online;
        ASSERT_TRUE(LoadXML(conflicts[0].serverVersion, online));
        EXPECT_EQ(online.GetField(Field::Title).text(), L"Title of B");
        EXPECT_EQ(online.GetField(Field::Year).text(), L"2021");
        // Kept, that version goes up, and both libraries stand at it.
        ASSERT_OK(GetSyncService()->KeepVersion(*a, id.number, &conflicts[0].serverVersion));
        const SyncOutcome kept = Sync(a);
        ASSERT_EQ(kept.status, 0) << kept.message;
        EXPECT_EQ(kept.conflicts, 0);
        EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
        ASSERT_EQ(Sync(b).status, 0);
        for (TestLibrary* library : {&a, &b}) {
            const auto titles = ByTitle(*library);
            ASSERT_EQ(titles.size(), 1u);
            EXPECT_EQ(titles.begin()->first, "Title of B");
            EXPECT_EQ(TextOf(titles.begin()->second, Field::Year), "2021");
        }
        return;
    }
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    const auto there = ByTitle(b);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there.begin()->first, "Title of A");
    EXPECT_EQ(TextOf(there.begin()->second, Field::Year), "2021");
}

INSTANTIATE_TEST_SUITE_P(NewOrSynced, LostAnswerTest,
                         testing::Values(LostAnswer{"NewCarriedOut", false, true, false},
                                         LostAnswer{"NewCarriedOutEditedThere", false, true, true},
                                         LostAnswer{"SyncedCarriedOut", true, true, false},
                                         LostAnswer{"SyncedNotCarriedOut", true, false, false},
                                         LostAnswer{"SyncedNotCarriedOutEditedThere", true, false, true},
                                         LostAnswer{"SyncedCarriedOutEditedThere", true, true, true}),
                         [](const testing::TestParamInfo<LostAnswer>& info) { return info.param.name; });

// The same of a batch that goes while another is out: the answer of the second of three is cut off, and each
// reference is edited again. None of them is in conflict with the library's own upload, and each goes once.
class LostAnswerOfABatchTest : public SyncRunTest, public testing::WithParamInterface<bool> {};

TEST_P(LostAnswerOfABatchTest, NoReferenceOfItIsInConflictWithItself)
{
    const bool synced = GetParam();
    std::vector<QMRecord> records;
    for (int i = 1; i <= 250; ++i)
        records.push_back(
            MakeRecord({{Field::Title, L"Draft " + std::to_wstring(i)}, {Field::Year, L"2019"}}));
    const auto ids = IdsOf(*a.addAll(records));
    if (synced) {
        ASSERT_EQ(Sync(a).status, 0);
        for (std::size_t i = 0; i < ids.size(); ++i)
            a.change(ids[i], {{Field::Title, L"Sent " + std::to_wstring(i + 1)}, {Field::Year, L"2020"}});
    }
    server.restart({"--spoil-after-writes", "1"});
    ASSERT_NE(Sync(a).status, 0);
    server.restart({});
    for (std::size_t i = 0; i < ids.size(); ++i)
        a.change(ids[i], {{Field::Title, L"Final " + std::to_wstring(i + 1)}, {Field::Year, L"2021"}});
    const SyncOutcome next = Sync(a);
    ASSERT_EQ(next.status, 0) << next.message;
    EXPECT_EQ(next.conflicts, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    const auto there = ByTitle(b);
    ASSERT_EQ(there.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto found = there.find("Final " + std::to_string(i + 1));
        ASSERT_NE(found, there.end()) << i;
        EXPECT_EQ(TextOf(found->second, Field::Year), "2021");
    }
}

INSTANTIATE_TEST_SUITE_P(NewOrSynced, LostAnswerOfABatchTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Synced" : "New";
                         });

// A server that sends one of its items under the GUID that the library has for an item of another kind: a
// reference under a group's, or a group under a reference's. Neither is the library's item of that GUID,
// which keeps it: nothing is taken in twice, nothing goes up again as new, and the item is told as failed.
class MisfitGuidTest : public SyncRunTest, public testing::WithParamInterface<const char*> {};

TEST_P(MisfitGuidTest, IsTakenForNoItemOfAnotherKind)
{
    const std::string sent = GetParam(), other = sent == "reference" ? "group" : "reference";
    const RecordId id = a.add({{Field::Title, L"Filed"}});
    NewGroup(*a, "Reading", GroupType::Plain, {id});
    ASSERT_EQ(Sync(a).status, 0);
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    const QString sql = QString("CREATE TEMP TABLE taken AS SELECT guid FROM items WHERE kind = '%2';"
                                "UPDATE items SET guid = guid || '-elsewhere' WHERE kind = '%2';"
                                "UPDATE accounts SET update_count = update_count + 1;"
                                "UPDATE items SET guid = (SELECT guid FROM taken),"
                                " usn = (SELECT update_count FROM accounts) WHERE kind = '%1'")
                            .arg(QString::fromStdString(sent), QString::fromStdString(other));
    EXPECT_EQ(sqlite3_exec(store, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(store);
    const auto guids = [&] {
        std::set<std::string> held;
        CBasePtr<IDatabaseSync::ISyncItemCursor> items;
        ThrowOnError(SyncOf(a)->GetItems(IDatabaseSync::kSynced, IDatabaseSync::kAllKinds, items));
        for (long each = 0; items->MoveTo(each); ++each)
            held.insert(items->GetItem()->GetSyncInfo().guid);
        return held;
    };
    const std::set<std::string> before = guids();

    const SyncOutcome misfit = Sync(a);
    ASSERT_EQ(misfit.status, 0) << misfit.message;
    EXPECT_EQ(misfit.failedItems, 1);
    EXPECT_EQ(a->GetRecordCount(), 1);
    EXPECT_EQ(GroupsOf(*a)->GetGroupIDs(GroupType::Plain).size(), 1u);
    EXPECT_THAT(MemberTitles(*a, "Reading"), ElementsAre("Filed"));
    EXPECT_EQ(guids(), before);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
}

INSTANTIATE_TEST_SUITE_P(ReferenceOrGroup, MisfitGuidTest, testing::Values("reference", "group"));

// A file that the server lists under the GUID of the library's group, or of another reference's file, is
// neither: taken in, it took that GUID from it, which then went up again as new.
class MisfitFileGuidTest : public SyncRunTest, public testing::WithParamInterface<const char*> {};

TEST_P(MisfitFileGuidTest, IsTakenForNoOtherItem)
{
    const bool ofAGroup = std::string(GetParam()) == "group";
    const RecordId id = a.add({{Field::Title, L"Filed"}});
    NewGroup(*a, "Reading", GroupType::Plain, {id});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 paper"));
    const RecordId other = a.add({{Field::Title, L"Other"}});
    a.attach(other, a.folder().write("other.pdf", "%PDF-1.4 other"));
    ASSERT_EQ(Sync(a).status, 0);
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    const auto guidOf = [&](const std::string& where) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(store, ("SELECT guid FROM items WHERE " + where).c_str(), -1, &query, nullptr);
        std::string guid = sqlite3_step(query) == SQLITE_ROW
                               ? reinterpret_cast<const char*>(sqlite3_column_text(query, 0))
                               : "";
        sqlite3_finalize(query);
        return guid;
    };
    const std::string owner = guidOf("kind = 'reference' AND content LIKE '%Filed%'");
    const std::string file = guidOf("kind = 'file' AND owner = '" + owner + "'");
    const std::string taken =
        ofAGroup ? guidOf("kind = 'group'") : guidOf("kind = 'file' AND owner != '" + owner + "'");
    ASSERT_FALSE(owner.empty() || file.empty() || taken.empty());
    // The item whose GUID the file takes goes under another, which the library doesn't fetch, and the file
    // under its GUID, in a change of its reference that the library fetches.
    const QString sql =
        QString("UPDATE items SET guid = guid || '-elsewhere' WHERE guid = '%1';"
                "UPDATE items SET guid = '%1' WHERE guid = '%2';"
                "UPDATE accounts SET update_count = update_count + 1;"
                "UPDATE items SET usn = (SELECT update_count FROM accounts) WHERE guid = '%3'")
            .arg(QString::fromStdString(taken), QString::fromStdString(file), QString::fromStdString(owner));
    EXPECT_EQ(sqlite3_exec(store, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(store);
    const CPath files = server.data() / "files";
    if (!ofAGroup)
        ASSERT_TRUE(QFile::rename((files / taken).qstring(), (files / (taken + "-elsewhere")).qstring()));
    ASSERT_TRUE(QFile::rename((files / file).qstring(), (files / taken).qstring()));

    const SyncOutcome misfit = Sync(a);
    ASSERT_EQ(misfit.status, 0) << misfit.message;
    EXPECT_EQ(misfit.failedItems, 1);
    EXPECT_EQ(FilesOf(*a)->GetLinks(TextOf(id, Field::FileAttachments)).size(), 1u);
    EXPECT_EQ(FilesOf(*a)->GetLinks(TextOf(other, Field::FileAttachments)).size(), 1u);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
}

INSTANTIATE_TEST_SUITE_P(GroupOrFile, MisfitFileGuidTest, testing::Values("group", "file"));

// A library that forgot what it knew of the account syncs again as for the first time, and the server's
// references that name it in their foreign keys join the records that they name; but one names its record by
// a number too large for any, or by more than a number, though what is read of it as a number is another of
// the library's records. It joins none by that: each reference joins its own record, and none is doubled.
class MisfitRecordKeyTest : public SyncRunTest, public testing::WithParamInterface<const char*> {};

TEST_P(MisfitRecordKeyTest, JoinsNoOtherRecord)
{
    AddNumbered(a, 2);
    ASSERT_EQ(Sync(a).status, 0);
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    const std::string sql = "UPDATE items SET content = replace(content, '\"quillmarkRecordId\":\"1\"',"
                            " '\"quillmarkRecordId\":\"" +
                            std::string(GetParam()) +
                            "\"') WHERE kind = 'reference' AND content LIKE '%\"quillmarkRecordId\":\"1\"%'";
    EXPECT_EQ(sqlite3_exec(store, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(store), 1);
    sqlite3_close(store);
    a.close();
    RunSql(a.path(), "UPDATE sync_item SET guid = NULL, sent_guid = NULL, usn = 0, actions = 1;"
                     " DELETE FROM sync_fields; DELETE FROM property WHERE id = 41");
    a.reopen();

    const SyncOutcome again = Sync(a);
    ASSERT_EQ(again.status, 0) << again.message;
    EXPECT_EQ(again.conflicts, 0);
    EXPECT_EQ(again.matched, 2);
    EXPECT_EQ(a->GetRecordCount(), 2);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(TooLargeOrMoreThanANumber, MisfitRecordKeyTest,
                         testing::Values("4294967298", "18446744073709551618", "2 of another"));

// A service whose pages list their references before the notices of those deleted for good, and a run that
// stops once it has taken in a slice of them: the reference deleted first, before those that changed after
// it, goes from the library all the same, in the next sync, and nothing else is lost.
TEST_F(SyncRunTest, AReferenceDeletedOnlineGoesThoughTheRunStoppedBeforeItsNotice)
{
    server.restart({"--items-first"});
    a.add({{Field::Title, L"Gone"}});
    const auto all = AddNumbered(a, 2000);
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    ThrowOnError(
        a.trash()->DeleteRecords(*ListOf({Trash(a, {ByTitle(a).at("Gone")})->GetRecordID(0)}), nullptr));
    int changed = 0;
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *all, {.source = Field::Title, .destination = Field::Notes, .copy = true}, nullptr, changed));
    ASSERT_EQ(changed, 2000);
    ASSERT_EQ(Sync(a).status, 0);

    // Cancelled after the run's first slice of what the page brought: its next turn comes behind it.
    auto stopping = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    bool cancelling = false;
    stopping->onProgress = [&](const char* caption, long, long total) {
        if (std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0 &&
            !std::exchange(cancelling, true))
            QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { run->Cancel(); }); });
    };
    ASSERT_EQ(GetSyncService()->StartSync(*b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          stopping, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopping->done; }, 120000));
    ASSERT_EQ(stopping->outcome.status, 18);
    EXPECT_GT(stopping->outcome.received, 0);
    EXPECT_LT(stopping->outcome.received, 2001);
    run = nullptr;

    ASSERT_EQ(Sync(b).status, 0);
    const auto titles = ByTitle(b);
    EXPECT_FALSE(titles.contains("Gone"));
    EXPECT_EQ(titles.size(), 2000u);
    for (const auto& [title, id] : titles)
        ASSERT_EQ(TextOf(id, Field::Notes), title);
}

// Closed while a call of its run is out, and not cancelled first: the run ends as cancelled once the call is
// back, telling its observer, with nothing thrown to the event loop; open again, the library sends what is
// left, new or changed, and nothing twice or in conflict with itself.
class ClosedUnderItsRunTest : public SyncRunTest, public testing::WithParamInterface<bool> {};

TEST_P(ClosedUnderItsRunTest, ALibraryClosedUnderItsRunEndsItAsCancelled)
{
    const bool changed = GetParam();
    const auto all = AddNumbered(a, 250);
    if (changed) {
        ASSERT_EQ(Sync(a).status, 0);
        int moved = 0;
        ASSERT_OK(GetDatabaseExtension()->MoveField(
            *all, {.source = Field::Title, .destination = Field::Notes, .copy = true}, nullptr, moved));
        ASSERT_EQ(moved, 250);
    }
    server.restart({"--hold-after-writes", "1"});
    auto watching = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    ASSERT_EQ(GetSyncService()->StartSync(*a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          watching, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.holds() || watching->done; }, 120000));
    ASSERT_FALSE(watching->done);
    a.close();
    server.openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->done; }, 120000));
    EXPECT_EQ(watching->outcome.status, 18);
    EXPECT_FALSE(run->IsRunning());
    run = nullptr;

    a.reopen();
    server.restart({});
    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0) << rest.message;
    EXPECT_EQ(rest.conflicts, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 250);
    if (changed)
        for (const auto& [title, id] : ByTitle(b))
            ASSERT_EQ(TextOf(id, Field::Notes), title);
}

INSTANTIATE_TEST_SUITE_P(NewOrChanged, ClosedUnderItsRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Changed" : "New";
                         });

// Cancelled as the window closes the library, once the server has answered the batch that is out but before
// the run has read the answer: the answer is stored, the references that it names known as the server's, and
// the next sync sends only the rest.
TEST_F(SyncRunTest, AnAnswerThatCameAsTheRunWasCancelledIsStored)
{
    AddNumbered(a, 250);
    auto watching = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    int reports = 0;
    bool answered = false;
    watching->onProgress = [&](const char* caption, long, long) {
        // As the second batch goes: the first report is of the count, the second of the first batch. Its
        // call, on the pool, comes back while this holds the main thread, and its report waits behind the
        // cancel.
        if (std::string_view(caption) != "IDS_SYNC_SENDING_UPDATES" || ++reports != 3)
            return;
        answered = QThreadPool::globalInstance()->waitForDone(60000);
        run->Cancel();
    };
    ASSERT_EQ(GetSyncService()->StartSync(*a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          watching, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->done; }, 120000));
    ASSERT_TRUE(answered);
    EXPECT_EQ(watching->outcome.status, 18);
    EXPECT_EQ(watching->outcome.sent, 200);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 200);
    run = nullptr;

    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0) << rest.message;
    EXPECT_EQ(rest.sent, 50);
    EXPECT_EQ(rest.received, 0);
    EXPECT_EQ(rest.conflicts, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 250);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 250);
}

// The library's first sync, broken off by the server and taken up by the next run: the user was asked about
// a backup for it once.
TEST_F(SyncRunTest, AFirstSyncTakenUpAfterABreakAsksAboutABackupOnce)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>20</max-entries>");
    AddNumbered(a, 120);
    ASSERT_EQ(Sync(a).status, 0);
    b.add({{Field::Title, L"B's own"}});
    auto broken = CreateInstance<Observer>();
    broken->onProgress = [&](const char* caption, long, long total) {
        if (std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0)
            server.stop();
    };
    EXPECT_EQ(Sync(b, broken).status, 12);
    EXPECT_EQ(broken->backupQuestions, 1);

    server.restart();
    const auto takenUp = CreateInstance<Observer>();
    ASSERT_EQ(Sync(b, takenUp).status, 0);
    EXPECT_EQ(takenUp->backupQuestions, 0);
    EXPECT_EQ(b->GetRecordCount(), 121);
}

// What a first sync that broke off took in is the library's: a reference edited, and a group and a set
// renamed, before the sync is taken up go online so, where the server's copies had overwritten them and been
// sent back as they were.
TEST_F(SyncRunTest, ChangesOfWhatABrokenFirstSyncTookInOutliveItsTakingUp)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>20</max-entries>");
    const auto added = IdsOf(*AddNumbered(a, 60));
    const auto reading = NewGroup(*a, "Reading", GroupType::Plain, {added[0]});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "Thesis", {reading->GetID()}}));
    ASSERT_EQ(Sync(a).status, 0);
    auto broken = CreateInstance<Observer>();
    broken->onProgress = [&](const char* caption, long, long total) {
        if (std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0)
            server.stop();
    };
    EXPECT_EQ(Sync(b, broken).status, 12);
    const auto taken = ByTitle(b);
    ASSERT_FALSE(taken.empty());
    ASSERT_LT(taken.size(), 60u);
    const std::string before = taken.begin()->first;
    b.change(taken.begin()->second, {{Field::Title, L"Edited before the sync went on"}});
    ThrowOnError(GroupOf(*b, GroupIdOf(*b, "Reading"))->SetName("Reading, renamed"));
    std::vector<StoredGroupSet> sets;
    ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*b), sets));
    ASSERT_EQ(sets.size(), 1u);
    sets[0].name = "Thesis, renamed";
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*b), sets[0]));

    server.restart();
    const SyncOutcome outcome = Sync(b);
    ASSERT_EQ(outcome.status, 0);
    // What it took in before is passed over.
    EXPECT_EQ(outcome.received, 60 - static_cast<long>(taken.size()));
    for (TestLibrary* library : {&b, &a}) {
        if (library == &a)
            ASSERT_EQ(Sync(a).status, 0);
        const auto titles = ByTitle(*library);
        EXPECT_EQ(titles.size(), 60u);
        EXPECT_TRUE(titles.contains("Edited before the sync went on"));
        EXPECT_FALSE(titles.contains(before));
        const std::string group = GroupIdOf(**library, "Reading, renamed");
        ASSERT_FALSE(group.empty());
        EXPECT_EQ(GroupOf(**library, group)->GetCount(), 1);
        ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(**library), sets));
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].name, "Thesis, renamed");
    }
}

TEST_F(SyncRunTest, AFullSyncWhoseListingBreaksOffDeletesNothing)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>10</max-entries>");
    const auto added = IdsOf(*AddNumbered(a, 30));
    ASSERT_EQ(Sync(a).status, 0);
    // A set and a group that the server numbers after the references, so that the first pages of each kind
    // hold none of them.
    const auto reading = NewGroup(*a, "Reading", GroupType::Plain, {added[0]});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "Thesis", {reading->GetID()}}));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const auto kept = [&] {
        std::vector<StoredGroupSet> sets;
        ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*b), sets));
        EXPECT_EQ(b->GetRecordCount(), 30);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].name, "Thesis");
        EXPECT_THAT(sets[0].memberIds, ElementsAre(GroupIdOf(*b, "Reading")));
        EXPECT_THAT(MemberTitles(*b, "Reading"), ElementsAre("Record 1"));
    };
    kept();
    const QString later = QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000);

    // Four pages of each kind: the tenth answer, in the references, isn't whole.
    server.restart({"--full-sync-before", later, "--whole-chunks", "9"});
    const SyncOutcome broken = Sync(b);
    EXPECT_EQ(broken.status, 16);
    kept();

    server.restart({"--full-sync-before", later});
    ASSERT_EQ(Sync(b).status, 0);
    kept();
    EXPECT_EQ(Count(b, IDatabaseSync::kSynced), 32);
}

// A full sync's listing that can't be known whole, as from a server that gives no update count or one that
// its pages don't end at, takes in what it lists and deletes nothing that it leaves out. The sync isn't
// done by it: the next is a full one again, which deletes only what the whole listing no longer holds.
TEST_F(SyncRunTest, AFullSyncWithoutTheServersCountDeletesNothing)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>10</max-entries>");
    AddNumbered(a, 30);
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    ASSERT_EQ(b->GetRecordCount(), 30);
    const std::string synced = UsnOf(b, DatabaseProperty::LastSyncTime);
    ASSERT_FALSE(synced.empty());
    const QString later = QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000);
    for (const char* count : {"none", "0", "5", "15"}) {
        SCOPED_TRACE(count);
        server.restart({"--full-sync-before", later, "--sync-state-count", count});
        const SyncOutcome faulty = Sync(b);
        EXPECT_EQ(faulty.status, 0) << faulty.message;
        EXPECT_EQ(b->GetRecordCount(), 30);
        EXPECT_EQ(Count(b, IDatabaseSync::kSynced), 30);
        EXPECT_EQ(UsnOf(b, DatabaseProperty::LastSyncTime), synced);
    }

    // Lost by the server, as a full sync is asked for once it has.
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(store,
                           "DELETE FROM items WHERE kind = 'reference' AND content LIKE '%\"Record 30\"%'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(store), 1);
    sqlite3_close(store);
    server.restart({"--full-sync-before", later});
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 29);
    EXPECT_FALSE(ByTitle(b).contains("Record 30"));
    EXPECT_NE(UsnOf(b, DatabaseProperty::LastSyncTime), synced);
}

// A full sync, which the server asks for once it has lost what it held, deletes the references that it no
// longer lists, but those changed here since the last sync, which go to it again whole.
TEST_F(SyncRunTest, AFullSyncKeepsAndSendsAgainWhatTheServerLostButWasChangedHere)
{
    const RecordId changed = a.add({{Field::Title, L"Lost, rated here since"}, {Field::Author, L"Li, Bo"}});
    a.attach(changed, a.folder().write("paper.pdf", "%PDF-1.4 lost"));
    a.add({{Field::Title, L"Lost"}});
    a.add({{Field::Title, L"Kept"}});
    ASSERT_EQ(Sync(a).status, 0);
    a.change(ByTitle(a).at("Lost, rated here since"), {{Field::Rating, L"80"}});
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(store,
                           "DELETE FROM items WHERE kind = 'file' OR"
                           " (kind = 'reference' AND content NOT LIKE '%Kept%')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(store);
    server.restart(
        {"--full-sync-before", QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)});

    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_THAT(ByTitle(a),
                testing::ElementsAre(testing::Key("Kept"), testing::Key("Lost, rated here since")));
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    server.restart();
    ASSERT_EQ(Sync(b).status, 0);
    const auto there = ByTitle(b);
    ASSERT_THAT(there, testing::ElementsAre(testing::Key("Kept"), testing::Key("Lost, rated here since")));
    EXPECT_EQ(TextOf(there.at("Lost, rated here since"), Field::Author), "Li, Bo");
    EXPECT_EQ(TextOf(there.at("Lost, rated here since"), Field::Rating), "80");
    EXPECT_THAT(TextOf(there.at("Lost, rated here since"), Field::FileAttachments),
                testing::HasSubstr("paper.pdf"));
}

// A recovery sync sends again, with its files, what the server no longer lists.
TEST_F(SyncRunTest, ARecoverySyncSendsAgainWhatTheServerLost)
{
    const RecordId lost = a.add({{Field::Title, L"Lost"}});
    a.attach(lost, a.folder().write("paper.pdf", "%PDF-1.4 lost"));
    a.add({{Field::Title, L"Kept"}});
    ASSERT_EQ(Sync(a).status, 0);
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(store,
                           "DELETE FROM items WHERE kind = 'file' OR"
                           " (kind = 'reference' AND content NOT LIKE '%Kept%')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(store);
    server.restart(
        {"--recovery-sync-before", QString::number(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)});

    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_THAT(ByTitle(a), testing::ElementsAre(testing::Key("Kept"), testing::Key("Lost")));
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    server.restart();
    ASSERT_EQ(Sync(b).status, 0);
    const auto there = ByTitle(b);
    ASSERT_THAT(there, testing::ElementsAre(testing::Key("Kept"), testing::Key("Lost")));
    EXPECT_THAT(TextOf(there.at("Lost"), Field::FileAttachments), testing::HasSubstr("paper.pdf"));
}

TEST_F(SyncRunTest, AnEditMadeWhileItsReferenceIsSentGoesInTheSyncThatFollows)
{
    const RecordId id = a.add({{Field::Title, L"Before"}});
    auto watching = CreateInstance<Observer>();
    bool edited = false;
    watching->onProgress = [&](const char* caption, long, long) {
        if (std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" && !std::exchange(edited, true))
            QTimer::singleShot(0, [&] { a.change(id, {{Field::Title, L"During"}}); });
    };
    ASSERT_EQ(Sync(a, watching).status, 0);
    ASSERT_TRUE(edited);
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(a, IDatabaseSync::kNew), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_TRUE(ByTitle(b).contains("During"));
}

// The next batch is packed while one is out: a reference deleted meanwhile doesn't go with it.
TEST_F(SyncRunTest, AReferenceDeletedWhileTheBatchBeforeItIsSentDoesNotGo)
{
    const RecordId gone = AddNumbered(a, 150)->GetRecordID(120);
    auto watching = CreateInstance<Observer>();
    int reports = 0;
    watching->onProgress = [&](const char* caption, long, long) {
        // After the first batch has gone and the next has been packed, in the turns that follow.
        if (std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" && ++reports == 2)
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(0, [&] { ThrowOnError(a->DeleteRecords(*ListOf({gone}), nullptr)); });
            });
    };
    ASSERT_EQ(Sync(a, watching).status, 0);
    ASSERT_GE(reports, 2);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 149);
    EXPECT_FALSE(ByTitle(b).contains("Record 121"));
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(a->GetRecordCount(), 149);
}

// A reference edited while the batches go: in the one that is out, whose answer is stored after the edit, or
// in the one packed ahead of it. Its edit goes in the same sync, as do all the others, once each.
class EditedWhileSentTest : public SyncRunTest, public testing::WithParamInterface<int> {};

TEST_P(EditedWhileSentTest, GoesInTheSameSync)
{
    const RecordId edited = AddNumbered(a, 250)->GetRecordID(GetParam());
    auto watching = CreateInstance<Observer>();
    int reports = 0;
    watching->onProgress = [&](const char* caption, long, long) {
        // After the second batch has gone and the third has been packed, in the turns that follow.
        if (std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" && ++reports == 2)
            QTimer::singleShot(
                0, [&] { QTimer::singleShot(0, [&] { a.change(edited, {{Field::Title, L"Edited"}}); }); });
    };
    const SyncOutcome outcome = Sync(a, watching);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_GE(reports, 3);
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(a, IDatabaseSync::kNew), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 250);
    const auto titles = ByTitle(b);
    EXPECT_TRUE(titles.contains("Edited"));
    EXPECT_FALSE(titles.contains("Record " + std::to_string(GetParam() + 1)));
}

INSTANTIATE_TEST_SUITE_P(OutOrPackedAhead, EditedWhileSentTest, testing::Values(120, 220));

// With the references before and after it: alone in its batch, its answer is stored as the step ends; among
// many, while the next batch is out.
class RefusedReferenceTest : public SyncRunTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(RefusedReferenceTest, StaysToBeSentAndTheOthersGo)
{
    server.restart({"--refuse-title", "Refused"});
    const auto [before, after] = GetParam();
    a.add({{Field::Title, L"First"}});
    AddNumbered(a, before);
    a.add({{Field::Title, L"Refused"}});
    AddNumbered(a, after);
    a.add({{Field::Title, L"Last"}});
    const int others = before + after + 2;
    const SyncOutcome outcome = Sync(a);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.failedItems, 1);
    EXPECT_EQ(outcome.sent, others);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew), 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), others);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), others);
    EXPECT_FALSE(ByTitle(b).contains("Refused"));
    EXPECT_TRUE(ByTitle(b).contains("First") && ByTitle(b).contains("Last"));

    server.restart({});
    const SyncOutcome again = Sync(a);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(again.sent, 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), others + 1);
    EXPECT_TRUE(ByTitle(b).contains("Refused"));
}

INSTANTIATE_TEST_SUITE_P(AloneOrInAnEarlyBatch, RefusedReferenceTest,
                         testing::Values(std::pair{0, 0}, std::pair{40, 200}));

// Answers stored while the next batch is out keep the server's numbers in order: a first upload of several
// batches takes none of its own references back, and ends where the server stands.
TEST_F(SyncRunTest, AnUploadOfSeveralBatchesEndsAtTheServersUpdateNumber)
{
    AddNumbered(a, 250);
    for (int run = 0; run < 2; ++run) {
        auto watching = CreateInstance<Observer>();
        bool fetched = false;
        watching->onProgress = [&](const char* caption, long, long total) {
            fetched |= std::string_view(caption) == "IDS_SYNC_RETRIEVING_REFERENCES" && total > 0;
        };
        const SyncOutcome outcome = Sync(a, watching);
        ASSERT_EQ(outcome.status, 0);
        EXPECT_FALSE(fetched) << "run " << run;
        EXPECT_EQ(outcome.received, 0);
        EXPECT_EQ(outcome.sent, run == 0 ? 250 : 0);
    }
    ASSERT_EQ(Sync(b).status, 0);
    ASSERT_EQ(b->GetRecordCount(), 250);
    for (const DatabaseProperty property :
         {DatabaseProperty::ReferenceUsn, DatabaseProperty::GroupSetUsn, DatabaseProperty::GroupUsn})
        EXPECT_EQ(UsnOf(a, property), UsnOf(b, property));
}

TEST_F(SyncRunTest, AFileNameFromTheServerStaysInTheDataFolder)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    ASSERT_EQ(Sync(a).status, 0);
    CBasePtr<IDatabaseSync::ISyncItem> item;
    ASSERT_OK(SyncOf(a)->GetItemByID(IDatabaseSync::kReference, id.number, "", item));

    const QMWebSync::Bag bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akServer, server.clientAddress().c_str());
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    bag->SetInfo(Transfer::kFileName, L"../../outside\npaper.pdf");
    bag->SetInfo(Transfer::akReferenceGUID, item->GetSyncInfo().guid.c_str());
    bag->SetInfo(Transfer::kFileData, a.folder().write("upload.pdf", "%PDF-1.4").wide().c_str());
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, bag);
    QMWebSync::CreateFileResource(service, bag);

    ASSERT_EQ(Sync(b).status, 0);
    const CPath attached = AttachmentOf(ByTitle(b).at("Paper"));
    EXPECT_EQ(CFileUtils::read(attached), "%PDF-1.4");
    EXPECT_THAT(attached.utf8(), testing::StartsWith(CPath(b->GetDataFolder()).utf8()));
    EXPECT_THAT(attached.utf8(), testing::Not(testing::HasSubstr("\n")));
    EXPECT_FALSE((b.folder().path() / "outside").exists());
}

TEST_F(SyncRunTest, ReferencesWhoseUploadWasNotAnsweredAreNotDoubled)
{
    AddNumbered(a, 5);
    ASSERT_EQ(Sync(a).status, 0);
    // As if the program had stopped once the server had them, before it stored the answer.
    {
        Engine::Transaction transaction(Engine::Library::Of(*a));
        transaction.sql().run("UPDATE sync_item SET guid = NULL, usn = 0, actions = 1 WHERE kind = 1");
        transaction.commit();
    }
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(a->GetRecordCount(), 5);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(b->GetRecordCount(), 5);
}

TEST_F(SyncRunTest, AFileThatTheServerNamesOtherwiseTakesItsName)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("wings.pdf", "%PDF-1.4 wings"));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const CPath before = AttachmentOf(ByTitle(b).at("Paper"));
    ASSERT_EQ(before.copy_unicode_item(CPath::item_name), L"wings.pdf");

    // As when another computer renamed it.
    CBasePtr<IDatabaseSync::ISyncItem> reference, file;
    ASSERT_OK(SyncOf(a)->GetItemByID(IDatabaseSync::kReference, id.number, "", reference));
    CBasePtr<IDatabaseSync::ISyncItemCursor> files;
    ASSERT_OK(SyncOf(a)->GetItems(IDatabaseSync::kSynced, IDatabaseSync::kFile, files));
    ASSERT_EQ(files->GetCount(), 1);
    const QMWebSync::Bag bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akServer, server.clientAddress().c_str());
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    bag->SetInfo(Transfer::akGUID, files->GetItem()->GetSyncInfo().guid.c_str());
    bag->SetInfo(Transfer::kFileName, L"Wings, revised.pdf");
    bag->SetInfo(Transfer::akReferenceGUID, reference->GetSyncInfo().guid.c_str());
    bag->SetInfo(Transfer::kFileData, a.folder().write("upload.pdf", "%PDF-1.4 wings").wide().c_str());
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, bag);
    QMWebSync::UpdateFileResource(service, bag);
    a.change(id, {{Field::Title, L"Paper, revised"}});
    ASSERT_EQ(Sync(a).status, 0);

    ASSERT_EQ(Sync(b).status, 0);
    const CPath after = AttachmentOf(ByTitle(b).at("Paper, revised"));
    EXPECT_EQ(after.copy_unicode_item(CPath::item_name), L"Wings, revised.pdf");
    EXPECT_EQ(CFileUtils::read(after), "%PDF-1.4 wings");
    EXPECT_THAT(after.utf8(), testing::StartsWith(CPath(b->GetDataFolder()).utf8()));
    EXPECT_FALSE(before.exists());
    EXPECT_EQ(Count(b, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kNew), 0);
}

TEST_F(SyncRunTest, ARefusedRegistrationSignsInAgainOnceAndGoesOn)
{
    a.add({{Field::Title, L"Kept"}});
    server.restart({"--registration-errors", "2"});
    const auto cancelled = CreateInstance<Observer>();
    EXPECT_EQ(Sync(a, cancelled).status, 18);
    EXPECT_EQ(cancelled->signIns, 1);
    const auto refusedAgain = CreateInstance<Observer>();
    refusedAgain->signInAs = {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword};
    server.restart({"--registration-errors", "2"});
    EXPECT_EQ(Sync(a, refusedAgain).status, 8);
    EXPECT_EQ(refusedAgain->signIns, 1);

    server.restart({"--registration-errors", "1"});
    const auto observer = CreateInstance<Observer>();
    observer->signInAs = {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword};
    const SyncOutcome outcome = Sync(a, observer);
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(observer->signIns, 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 1);
}

constexpr const char* kMember = "member@example.invalid";
constexpr const char* kMemberPassword = "member secret";

// The owner of a library shares it with a member, whose library B is the local copy of it.
class SharedLibrarySyncTest : public testing::Test {
protected:
    void invite(bool readOnly)
    {
        owner.invite(kMember, readOnly);
        const auto extension = GetDatabaseExtension();
        ThrowOnError(extension->SetDatabaseProperty(*b, DatabaseProperty::SharedLibraryId,
                                                    Common::ToUTF8(owner.libraryId())));
        ThrowOnError(extension->SetDatabaseProperty(*b, DatabaseProperty::SharedLibraryOwner,
                                                    LoopbackSyncServer::kUser));
    }
    void permit(bool readOnly) { owner.permit(readOnly); }
    SyncOutcome syncMember(CBasePtr<Observer> observer = CreateInstance<Observer>())
    {
        return Sync(b, observer, {kMember, kMemberPassword});
    }

    LoopbackSyncServer server{{.accounts = {QString(kMember) + ":" + kMemberPassword}}};
    SharingOwner owner{server};
    TestLibrary a{"A"};
    TestLibrary b{"Shared"};
};

TEST_F(SharedLibrarySyncTest, AMemberWhoMayOnlyReadTakesTheLibraryAndChangesItOnceAllowed)
{
    const RecordId first = a.add({{Field::Title, L"Owned"}});
    a.add({{Field::Title, L"Also owned"}});
    ASSERT_EQ(Sync(a).status, 0);
    invite(true);

    ASSERT_EQ(syncMember().status, 0);
    EXPECT_THAT(ByTitle(b), testing::SizeIs(2));
    EXPECT_TRUE(b->IsReadOnly());
    AlertScript alerts;
    EXPECT_ANY_THROW(b.add({{Field::Title, L"Mine"}}));
    EXPECT_ANY_THROW(b.change(ByTitle(b).at("Owned"), {{Field::Title, L"Changed here"}}));
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(wLocalString("Service Error: Database Is Read-Only")));
    EXPECT_EQ(b->GetRecordCount(), 2);
    // What the owner changes still comes in.
    a.change(first, {{Field::Title, L"Owned, revised"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(syncMember().status, 0);
    EXPECT_TRUE(ByTitle(b).contains("Owned, revised"));
    // The permission is the library's, as it was at the last sync, also when it opens again.
    b.close();
    b.reopen();
    EXPECT_TRUE(b->IsReadOnly());

    permit(false);
    ASSERT_EQ(syncMember().status, 0);
    EXPECT_FALSE(b->IsReadOnly());
    b.change(ByTitle(b).at("Also owned"), {{Field::Title, L"Changed by the member"}});
    ASSERT_EQ(syncMember().status, 0);
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_TRUE(ByTitle(a).contains("Changed by the member"));
    // The owner's activity says who changed what.
    std::vector<SyncActivity> feed;
    ASSERT_OK(GetSyncService()->GetActivities(*a, feed));
    for (const char* who : {LoopbackSyncServer::kUser, kMember})
        EXPECT_TRUE(std::ranges::any_of(feed, [&](const SyncActivity& each) {
            return each.type == 1 && each.action == 2 && each.userName == who;
        })) << who;
}

TEST_F(SharedLibrarySyncTest, ChangesThatTheServerRefusesAreDroppedOnlyWhenTheMemberAgrees)
{
    a.add({{Field::Title, L"Owned"}});
    ASSERT_EQ(Sync(a).status, 0);
    invite(false);
    ASSERT_EQ(syncMember().status, 0);
    b.change(ByTitle(b).at("Owned"), {{Field::Title, L"Changed by the member"}});
    b.add({{Field::Title, L"Added by the member"}});
    permit(true);

    const auto declined = CreateInstance<Observer>();
    EXPECT_EQ(syncMember(declined).status, 11);
    EXPECT_EQ(declined->revertQuestions, 1);
    EXPECT_THAT(ByTitle(b), testing::ElementsAre(testing::Key("Added by the member"),
                                                 testing::Key("Changed by the member")));

    const auto agreed = CreateInstance<Observer>();
    agreed->revertAnswer = true;
    SyncOutcome outcome = syncMember(agreed);
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(agreed->revertQuestions, 1);
    EXPECT_THAT(ByTitle(b), testing::ElementsAre(testing::Key("Owned")));
    EXPECT_EQ(Count(b, IDatabaseSync::kNew) + Count(b, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_THAT(ByTitle(a), testing::ElementsAre(testing::Key("Owned")));

    // Once it is no longer shared, nothing is asked and nothing made here goes.
    permit(false);
    ASSERT_EQ(syncMember().status, 0);
    b.add({{Field::Title, L"Added after all"}});
    owner.revoke();
    const auto revoked = CreateInstance<Observer>();
    revoked->revertAnswer = true;
    outcome = syncMember(revoked);
    EXPECT_EQ(outcome.status, 11);
    EXPECT_EQ(outcome.message, "That library is not shared with you.");
    EXPECT_EQ(revoked->revertQuestions, 0);
    EXPECT_TRUE(ByTitle(b).contains("Added after all"));
}

// A change made here before the owner let the member only read meets the owner's: the member may settle the
// conflict only by taking the owner's version, which then stands with nothing left to send.
TEST_F(SharedLibrarySyncTest, AMemberWhoMayOnlyReadSettlesAConflictWithTheOwnersVersion)
{
    const RecordId owned = a.add({{Field::Title, L"Owned"}});
    ASSERT_EQ(Sync(a).status, 0);
    invite(false);
    ASSERT_EQ(syncMember().status, 0);
    const RecordId copy = ByTitle(b).at("Owned");
    a.change(owned, {{Field::Title, L"Changed by the owner"}});
    ASSERT_EQ(Sync(a).status, 0);
    b.change(copy, {{Field::Title, L"Changed by the member"}});
    permit(true);
    const SyncOutcome met = syncMember();
    ASSERT_EQ(Count(b, IDatabaseSync::kConflict), 1) << met.status << " " << met.message;
    EXPECT_TRUE(b->IsReadOnly());

    std::vector<SyncConflict> conflicts;
    SyncOutcome fetched;
    ASSERT_OK(
        GetSyncService()->GetConflicts(*b, {kMember, kMemberPassword}, {}, nullptr, conflicts, fetched));
    ASSERT_EQ(conflicts.size(), 1u);
    ASSERT_OK(GetSyncService()->KeepVersion(*b, copy.number, &conflicts[0].serverVersion));
    EXPECT_EQ(TextOf(copy, Field::Title), "Changed by the owner");
    EXPECT_EQ(Count(b, IDatabaseSync::kConflict), 0);
    const auto observer = CreateInstance<Observer>();
    EXPECT_EQ(syncMember(observer).status, 0);
    EXPECT_EQ(observer->revertQuestions, 0);
    EXPECT_EQ(Count(b, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kConflict), 0);
    EXPECT_TRUE(b->IsReadOnly());
    // The owner's next change comes in as any other.
    a.change(owned, {{Field::Title, L"Changed by the owner again"}});
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(syncMember().status, 0);
    EXPECT_EQ(TextOf(copy, Field::Title), "Changed by the owner again");
}

// A file whose contents changed here, as when the member wrote notes into a PDF, is among the dropped
// changes: else the refused file would be sent, and the question asked, at every sync.
TEST_F(SharedLibrarySyncTest, AFileChangedHereIsDroppedWithTheOtherChanges)
{
    const RecordId paper = a.add({{Field::Title, L"Paper"}});
    const CPath pdf = a.folder().write("paper.pdf", "%PDF-1.4 the owner's");
    a.attach(paper, pdf);
    ASSERT_EQ(Sync(a).status, 0);
    invite(false);
    ASSERT_EQ(syncMember().status, 0);
    const RecordId here = ByTitle(b).at("Paper");
    ASSERT_TRUE(CFileUtils::write(AttachmentOf(here), "%PDF-1.4 with the member's notes"));
    ASSERT_EQ(FilesOf(*b)->FileChanged(here.number, TextOf(here, Field::FileAttachments)), Status::Ok);
    b.change(here, {{Field::Title, L"Paper, with notes"}});
    permit(true);

    const auto agreed = CreateInstance<Observer>();
    agreed->revertAnswer = true;
    const SyncOutcome outcome = syncMember(agreed);
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(agreed->revertQuestions, 1);
    ASSERT_THAT(ByTitle(b), testing::ElementsAre(testing::Key("Paper")));
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Paper"))), CFileUtils::read(pdf));
    const auto again = CreateInstance<Observer>();
    EXPECT_EQ(syncMember(again).status, 0);
    EXPECT_EQ(again->revertQuestions, 0);
}

TEST_F(SharedLibrarySyncTest, ALibrarySyncedByAnotherAccountForgetsItOnlyWhenTheUserAgrees)
{
    a.add({{Field::Title, L"Owned"}});
    ASSERT_EQ(Sync(a).status, 0);

    const auto declined = CreateInstance<Observer>();
    EXPECT_EQ(Sync(a, declined, {kMember, kMemberPassword}).status, 18);
    EXPECT_EQ(declined->forgetQuestions, 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 1);

    const auto agreed = CreateInstance<Observer>();
    agreed->forgetAnswer = true;
    EXPECT_EQ(Sync(a, agreed, {kMember, kMemberPassword}).status, 0);
    EXPECT_EQ(agreed->backupQuestions, 1); // Its first sync with this account.
    ASSERT_EQ(Sync(b, CreateInstance<Observer>(), {kMember, kMemberPassword}).status, 0);
    EXPECT_THAT(ByTitle(b), testing::ElementsAre(testing::Key("Owned")));
    // And the first account's library is as it was.
    EXPECT_EQ(Sync(a, CreateInstance<Observer>()).status, 18);
}

TEST_F(SharedLibrarySyncTest, ALibraryThatCantRecordItsAccountIsNotSynced)
{
    a.add({{Field::Title, L"Owned"}});
    // Another program holds the library's writing, so that the account can't be recorded.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(a.path().utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const SyncOutcome refused = Sync(a);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.message, Common::ToUTF8(Common::wLocalString("IDS_SYNC_UID_LINK_ERROR")));
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 0);

    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kSynced), 1);
}

// As if the program had stopped once the server had the library's groups and sets, before it stored the
// answers: the library stands where it stood before it sent them.
void ForgetGroupAnswers(TestLibrary& library)
{
    Engine::Transaction transaction(Engine::Library::Of(*library));
    transaction.sql().run("UPDATE sync_item SET guid = NULL, usn = 0, actions = 1 WHERE kind IN (8, 16)");
    transaction.sql().run("DELETE FROM property WHERE id IN (42, 47, 48)");
    transaction.commit();
}

TEST_F(SyncRunTest, GroupsAndSetsWhoseCreationWasNotAnsweredAreNotDoubled)
{
    const std::vector<QMRecord> records = {MakeRecord({{Field::Title, L"One"}}),
                                           MakeRecord({{Field::Title, L"Two"}})};
    const auto added = IdsOf(*a.addAll(records));
    const auto reading = NewGroup(*a, "Reading", GroupType::Plain, {added[0]});
    ThrowOnError(NewGroup(*a, "Rated", GroupType::Smart)->SetRule("SEARCH", "<QMQuery>rated</QMQuery>"));
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "Thesis", {reading->GetID()}}));
    ASSERT_EQ(Sync(a).status, 0);
    ForgetGroupAnswers(a);

    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
    ASSERT_EQ(Sync(b).status, 0);
    for (TestLibrary* library : {&a, &b}) {
        EXPECT_EQ(GroupsOf(**library)->GetGroupIDs(GroupType::Plain).size(), 1u);
        EXPECT_EQ(GroupsOf(**library)->GetGroupIDs(GroupType::Smart).size(), 1u);
        std::vector<StoredGroupSet> sets;
        ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(**library), sets));
        EXPECT_EQ(sets.size(), 1u);
        EXPECT_THAT(MemberTitles(**library, "Reading"), ElementsAre("One"));
    }
}

// As the set that every new library of the desktop has: the account's of that name is the same set.
TEST_F(SyncRunTest, ASetOfTheSameNameInANewLibraryBecomesTheAccountsWithoutGoingBack)
{
    const auto added = a.add({{Field::Title, L"One"}});
    const auto reading = NewGroup(*a, "Reading", GroupType::Plain, {added});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "My Groups", {reading->GetID()}}));
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*b), {"set-b", "My Groups", {}}));
    ASSERT_EQ(Sync(a).status, 0);

    const SyncOutcome received = Sync(b);
    ASSERT_EQ(received.status, 0) << received.message;
    EXPECT_EQ(received.sent, 0);
    EXPECT_EQ(Count(b, IDatabaseSync::kNew) + Count(b, IDatabaseSync::kChanged), 0);
    std::vector<StoredGroupSet> sets;
    ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*b), sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].id, "set-b");
    EXPECT_THAT(sets[0].memberIds, ElementsAre(GroupIdOf(*b, "Reading")));
    ASSERT_EQ(Sync(a).status, 0);
    std::vector<SyncActivity> feed;
    ASSERT_OK(GetSyncService()->GetActivities(*a, feed));
    EXPECT_FALSE(std::ranges::any_of(
        feed, [](const SyncActivity& each) { return each.type == 16 && each.action == 2; }));
}

TEST_F(SyncRunTest, ControlCharactersFromTheServerAreDroppedFromNamesAndFields)
{
    // Characters that XML can hold; the others go as blanks.
    const auto added = a.add({{Field::Title, L"Wings\x7f of\x9b flies"}, {Field::Notes, L"one\rtwo\tthree"}});
    const auto group = NewGroup(*a, "G\x1b[31m\rred", GroupType::Plain, {added});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-a", "X\x7fY\x7fZ", {group->GetID()}}));
    ASSERT_EQ(Sync(a).status, 0);

    const SyncOutcome received = Sync(b);
    ASSERT_EQ(received.status, 0) << received.message;
    const auto titles = ByTitle(b);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles.begin()->first, "Wings of flies");
    EXPECT_EQ(TextOf(titles.begin()->second, Field::Notes), "one\rtwo\tthree");
    std::vector<StoredGroupSet> sets;
    ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*b), sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "XYZ");
    EXPECT_THAT(sets[0].memberIds, ElementsAre(GroupIdOf(*b, "G[31m red")));
}

// Every kind of text that a record holds comes back unchanged in a second library: markup, a replacement
// character, characters beyond the first plane, spacing, a megabyte's field, and many references at once.
TEST_F(SyncRunTest, AwkwardTextsComeBackUnchangedInAnotherLibrary)
{
    const std::wstring longField = [] {
        std::wstring text;
        for (int i = 0; text.size() < 1'100'000; ++i)
            text += L"Line " + std::to_wstring(i) + L" \x00e9\x4e2d\U0001F600 &<>\"'\r";
        return text;
    }();
    const std::vector<std::pair<std::string, std::wstring>> texts = {
        {"markup", L"a & b < c > d \"e\" 'f' &amp; <![CDATA[x]]> ]]>"},
        {"replacement", L"bad \xFFFD bytes \xFFFD"},
        {"planes", L"\U0001F600 \U00010348 \U0010FFFD \x4e2d\x6587 \x00e9"},
        {"spacing", L"\ttab\r\rreturns\n  spaces  \x00a0\x2028"},
        {"combining", L"e\x0301 \x200d\xfeff"},
        {"long", longField},
    };
    std::vector<QMRecord> records;
    for (const auto& [name, text] : texts)
        records.push_back(MakeRecord({{Field::Title, Common::UTF8ToWide(name)},
                                      {Field::Notes, text},
                                      {Field::Author, L"\x00c5ngstr\x00f6m, A\r" + text.substr(0, 40)},
                                      {Field::Keywords, text.substr(0, 200)}}));
    for (int i = 0; i < 300; ++i)
        records.push_back(MakeRecord({{Field::Title, L"Many " + std::to_wstring(i)},
                                      {Field::Notes, texts[std::size_t(i) % 5].second}}));
    const auto added = IdsOf(*a.addAll(records));
    const CPath file =
        a.folder().write("W\xc3\xafng & <b> \xf0\x9f\x98\x80.pdf", std::string("%PDF-1.4\n\0\xff", 11));
    a.attach(added[0], file);
    const SyncOutcome uploaded = Sync(a);
    ASSERT_EQ(uploaded.status, 0) << uploaded.message;
    const SyncOutcome received = Sync(b);
    ASSERT_EQ(received.status, 0) << received.message;

    // As the first library holds them, which makes lists of names and keywords of their lines.
    const auto sent = ByTitle(a);
    const auto titles = ByTitle(b);
    ASSERT_EQ(titles.size(), texts.size() + 300);
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(TextOf(titles.at(name), Field::Notes) == Common::ToUTF8(text));
        for (const Field field : {Field::Author, Field::Keywords})
            EXPECT_EQ(TextOf(titles.at(name), field), TextOf(sent.at(name), field));
    }
    EXPECT_EQ(CFileUtils::read(AttachmentOf(titles.at("markup"))), CFileUtils::read(file));
    EXPECT_EQ(AttachmentOf(titles.at("markup")).get_item(CPath::item_name).utf8(),
              AttachmentOf(sent.at("markup")).get_item(CPath::item_name).utf8());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(TextOf(titles.at("Many " + std::to_string(i)), Field::Notes),
                  Common::ToUTF8(texts[std::size_t(i) % 5].second));
}

// A field moved or copied in many references, in runs of neighbours and scattered, sends exactly the
// references that it changed, and the other library takes each change.
TEST_F(SyncRunTest, AFieldMovedInManySendsExactlyTheChangedReferences)
{
    std::vector<QMRecord> records;
    for (int i = 0; i < 400; ++i) {
        const bool noted = i < 150 || (i >= 200 && i % 7 != 3);
        records.push_back(MakeRecord({{Field::Title, L"Paper " + std::to_wstring(i)},
                                      {Field::Notes, noted ? L"note " + std::to_wstring(i) : L""}}));
    }
    const auto all = a.addAll(records);
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);

    int changed = 0;
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *all, {.source = Field::Notes, .destination = Field::Abstract}, nullptr, changed));
    EXPECT_EQ(changed, 322);
    const SyncOutcome moved = Sync(a);
    ASSERT_EQ(moved.status, 0) << moved.message;
    EXPECT_EQ(moved.sent, 322);
    ASSERT_EQ(Sync(b).status, 0);
    auto titles = ByTitle(b);
    EXPECT_EQ(TextOf(titles.at("Paper 0"), Field::Abstract), "note 0");
    EXPECT_EQ(TextOf(titles.at("Paper 0"), Field::Notes), "");
    EXPECT_EQ(TextOf(titles.at("Paper 206"), Field::Abstract), "");
    EXPECT_EQ(TextOf(titles.at("Paper 399"), Field::Abstract), "note 399");

    // Copied after a field in all: every one changes.
    ASSERT_OK(GetDatabaseExtension()->MoveField(
        *all, {.source = Field::Title, .destination = Field::Notes, .copy = true}, nullptr, changed));
    EXPECT_EQ(changed, 400);
    EXPECT_EQ(Sync(a).sent, 400);
    ASSERT_EQ(Sync(b).status, 0);
    titles = ByTitle(b);
    EXPECT_EQ(TextOf(titles.at("Paper 3"), Field::Notes), "Paper 3");
    EXPECT_EQ(TextOf(titles.at("Paper 399"), Field::Notes), "Paper 399");
    EXPECT_EQ(Sync(a).sent, 0);
}

TEST_F(SyncRunTest, AGroupThatTheServerRefusesStaysToBeSentWithoutAnotherGroupsGuid)
{
    server.restart({"--refuse-title", "Refused"});
    a.add({{Field::Title, L"Paper"}});
    for (const char* name : {"Kept 1", "Kept 2", "Refused", "Kept 3", "Kept 4"})
        NewGroup(*a, name, GroupType::Plain);
    const SyncOutcome outcome = Sync(a);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.failedItems, 1);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew), 1);
    CBasePtr<IDatabaseSync::ISyncItem> refused;
    ASSERT_OK(SyncOf(a)->GetItemByID(IDatabaseSync::kGroup, 0, GroupIdOf(*a, "Refused"), refused));
    EXPECT_EQ(refused->GetSyncInfo().guid, "");
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(GroupsOf(*b)->GetGroupIDs(GroupType::Plain).size(), 4u);

    server.restart({});
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(Count(a, IDatabaseSync::kNew), 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(GroupsOf(*b)->GetGroupIDs(GroupType::Plain).size(), 5u);
    EXPECT_NE(GroupIdOf(*b, "Refused"), "");
}

// The sync that failed it, which isn't the library's first, is a sync all the same, whose time Sync Status
// shows.
TEST_F(SyncRunTest, AFileThatCouldNotBeAttachedComesAgainInTheNextSync)
{
    ASSERT_EQ(Sync(b).status, 0);
    const std::string before = UsnOf(b, DatabaseProperty::LastSyncTime);
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.add({{Field::Title, L"Other"}});
    const CPath pdf = a.folder().write("paper.pdf", "%PDF-1.4 paper");
    a.attach(id, pdf);
    ASSERT_EQ(Sync(a).status, 0);
    // A file where the library's folder of attachments would be: nothing can be put there.
    const CPath blocking = CPath(b->GetDataFolder()) / "PDF";
    ASSERT_TRUE(CFileUtils::write(blocking, "in the way"));
    const SyncOutcome blocked = Sync(b);
    EXPECT_EQ(blocked.status, 0);
    EXPECT_EQ(blocked.failedItems, 1);
    EXPECT_EQ(blocked.refusedFile, ""); // The server sent what it listed.
    EXPECT_EQ(b->GetRecordCount(), 2);
    EXPECT_GT(std::stoll(UsnOf(b, DatabaseProperty::LastSyncTime)), std::stoll(before));

    QFile::remove(blocking.qstring());
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Paper"))), CFileUtils::read(pdf));
    EXPECT_EQ(Sync(b).received, 0);
}

// The server's copy of a file that isn't the one it lists, by its bytes or by its length, is kept by no
// library: its reference fails, and takes the file once the server has the bytes it lists.
TEST_F(SyncRunTest, ADownloadedFileThatIsNotTheListedOneIsNotKept)
{
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    const std::string bytes = "%PDF-1.4 " + std::string(25'844, 'p');
    const CPath pdf = a.folder().write("paper.pdf", bytes);
    a.attach(id, pdf);
    ASSERT_EQ(Sync(a).status, 0);
    const QStringList stored = QDir(server.data().qstring() + "/files").entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    const CPath onServer(server.data().qstring() + "/files/" + stored.front());
    // The outcome says which file, what was listed and what came, the checksums in the service's form.
    const std::string listed = "listed it at " + Common::ToUTF8(countText(25'853)) + " bytes";
    const std::string evil = std::string(bytes).replace(9, 4, "evil");
    const auto checksumOf = [&](const std::string& text) {
        const auto sum = CalculateCRC32Sum(a.folder().write("summed", text));
        return QString::number(sum.value_or(0), 16).rightJustified(8, '0').toStdString();
    };
    const struct {
        std::string sent, why;
    } cases[] = {
        {evil, "listed it with the checksum " + checksumOf(bytes) + " and sent bytes whose checksum is " +
                   checksumOf(evil) + "."},
        {bytes.substr(0, 1'000), listed + " and sent " + Common::ToUTF8(countText(1'000)) + " bytes."},
        {bytes + std::string(1 << 20, 'x'), listed + " and sent more."},
    };
    for (const auto& [other, why] : cases) {
        SCOPED_TRACE(other.size());
        ASSERT_TRUE(CFileUtils::write(onServer, other));
        const SyncOutcome refused = Sync(b);
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.failedItems, 1);
        EXPECT_THAT(refused.refusedFile,
                    testing::StartsWith("“paper.pdf” was not stored: the online sync service "));
        EXPECT_THAT(refused.refusedFile, testing::HasSubstr(why));
        EXPECT_THAT(refused.refusedFile, testing::EndsWith("It is fetched again at the next sync."));
        EXPECT_EQ(TextOf(ByTitle(b).at("Paper"), Field::FileAttachments), "");
        EXPECT_TRUE(QDir(QMWebSync::DownloadFolder()).entryList(QDir::Files).isEmpty());
    }
    ASSERT_TRUE(CFileUtils::write(onServer, bytes));
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Paper"))), CFileUtils::read(pdf));
}

// A file that the disk can't take fails only its reference, told as the disk's failure, not the service's;
// the other files come, and the next sync fetches it.
TEST_F(SyncRunTest, ADownloadTheDiskCannotTakeFailsItsReferenceAndComesNextTime)
{
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId large = a.add({{Field::Title, L"Large"}});
    const std::string bytes = "%PDF-1.4 " + std::string(4 << 20, 'p');
    a.attach(large, a.folder().write("large.pdf", bytes));
    const RecordId small = a.add({{Field::Title, L"Small"}});
    a.attach(small, a.folder().write("small.pdf", "%PDF-1.4 small"));
    ASSERT_EQ(Sync(a).status, 0);

    // What goes up brings the server's items again in the same run: the file refused twice is one item.
    b.add({{Field::Title, L"Written here"}});
    std::optional<FileSizeLimit> full(std::in_place, 1 << 20);
    const SyncOutcome refused = Sync(b);
    full.reset();
    EXPECT_EQ(refused.status, 0) << refused.message;
    EXPECT_EQ(refused.failedItems, 1);
    EXPECT_EQ(refused.refusedFile, "“large.pdf” was not stored: it could not be written to the disk (" +
                                       std::generic_category().message(EFBIG) +
                                       "). It is fetched again at the next sync.");
    EXPECT_EQ(TextOf(ByTitle(b).at("Large"), Field::FileAttachments), "");
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Small"))), "%PDF-1.4 small");
    EXPECT_THAT(QDir(QMWebSync::DownloadFolder()).entryList(QDir::Files), testing::IsEmpty());

    const SyncOutcome again = Sync(b);
    ASSERT_EQ(again.status, 0) << again.message;
    EXPECT_EQ(again.failedItems, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Large"))), bytes);
}

// A run cancelled after a file came whole, before the run took it in, leaves nothing in the download folder;
// the next sync fetches the file again.
TEST_F(SyncRunTest, ARunCancelledAsAFileCameLeavesNoDownloadBehind)
{
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 " + std::string(16 << 20, 'p')));
    ASSERT_EQ(Sync(a).status, 0);
    const auto downloads = [](const QStringList& names) {
        return QDir(QMWebSync::DownloadFolder()).entryList(names, QDir::Files);
    };

    const auto observer = CreateInstance<Observer>();
    CBasePtr<ISyncRun> run;
    ASSERT_EQ(GetSyncService()->StartSync(*b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          observer, run),
              Status::Ok);
    QElapsedTimer waited;
    waited.start();
    while (downloads({"*.part"}).isEmpty() && !observer->done && waited.elapsed() < 60'000)
        QCoreApplication::processEvents();
    ASSERT_FALSE(observer->done) << "the file came in one turn of the events";
    // Serving no events meanwhile, the run learns that the call ended only after the cancel.
    while (!downloads({"*.part"}).isEmpty() && waited.elapsed() < 60'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(downloads({}).size(), 1);
    run->Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer->done; }, 60'000));
    EXPECT_EQ(observer->outcome.status, 18);
    EXPECT_THAT(downloads({}), testing::IsEmpty());

    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Paper"))).value_or("").size(), 9u + (16u << 20));
    EXPECT_THAT(downloads({}), testing::IsEmpty());
}

// A sign-in an hour ago, whose token lives on, says nothing of how old the server's changes are now.
TEST_F(SyncRunTest, TheNewerChangeWinsByTheTimeOfTheSyncNotOfTheSignIn)
{
    const RecordId id = a.add({{Field::Title, L"Rated"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    server.restart({"--sign-in-lag", "3600000"});
    a.change(id, {{Field::Rating, L"20"}});
    ASSERT_EQ(Sync(a).status, 0);
    QTest::qWait(2500); // The clock is what is waited for: b's change is the later.
    const RecordId other = ByTitle(b).at("Rated");
    b.change(other, {{Field::Rating, L"80"}});
    const SyncOutcome both = Sync(b);
    ASSERT_EQ(both.status, 0);
    EXPECT_EQ(both.conflicts, 0);
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(TextOf(other, Field::Rating), "80");
    EXPECT_EQ(TextOf(id, Field::Rating), "80");
}

// A rating given here a moment after the other library's, with the turn of a second before the sync, is the
// newer: in whole seconds it looked up to a second older, and the other library's won.
TEST_F(SyncRunTest, AChangeMadeHereAMomentBeforeTheSyncIsNewerThanTheServersOfAMomentBefore)
{
    const RecordId id = a.add({{Field::Title, L"Rated"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Rated");
    const auto millisecond = [] { return QDateTime::currentMSecsSinceEpoch() % 1000; };
    for (int round = 1; round <= 3; ++round) {
        const std::wstring theirs = std::to_wstring(round * 10), mine = std::to_wstring(round * 10 + 5);
        // Early in a second, so that both changes fall in it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return millisecond() < 100; }, 1100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return millisecond() >= 150; }, 1000));
        b.change(other, {{Field::Rating, theirs}});
        ASSERT_EQ(Sync(b).status, 0);
        a.change(id, {{Field::Rating, mine}});
        const std::int64_t second = QDateTime::currentMSecsSinceEpoch() / 1000;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() / 1000 > second; }, 1100));
        const SyncOutcome both = Sync(a);
        ASSERT_EQ(both.status, 0);
        EXPECT_EQ(both.conflicts, 0);
        EXPECT_EQ(TextOf(id, Field::Rating), Common::ToUTF8(mine)) << "round " << round;
        ASSERT_EQ(Sync(b).status, 0);
        EXPECT_EQ(TextOf(other, Field::Rating), Common::ToUTF8(mine)) << "round " << round;
    }
}

// A service that answers a deletion or a change "BUSY" has made neither: the run fails, and the next one,
// when the service takes them, sends them, rather than the library taking them as made and forgetting them.
TEST_F(SyncRunTest, AChangeThatTheServiceDidNotTakeIsSentAgain)
{
    a.add({{Field::Title, L"Gone"}});
    a.add({{Field::Title, L"Kept"}});
    const auto group = NewGroup(*a, "Reading", GroupType::Plain);
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"ReferenceStore.updateGroup", [&] { ASSERT_OK(group->SetName("Read")); }},
        {"ReferenceStore.expungeReferences", [&] {
             ThrowOnError(a.trash()->DeleteRecords(
                 *ListOf({Trash(a, {ByTitle(a).at("Gone")})->GetRecordID(0)}), nullptr));
         }}};
    for (const auto& [busy, change] : changes) {
        change();
        server.restart({"--busy", busy});
        const SyncOutcome refused = Sync(a);
        EXPECT_EQ(refused.status, 16) << busy;
        EXPECT_THAT(refused.message, testing::HasSubstr("incomplete answer")) << busy;
    }
    server.restart(QStringList{});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_THAT(ByTitle(b), ElementsAre(testing::Key("Kept")));
    EXPECT_NE(GroupIdOf(*b, "Read"), "");
}

// What was deleted here for good stays deleted when the server brings a change of it that came meanwhile: it
// isn't made again until its deletion has gone, and the deletion reaches the other library.
TEST_F(SyncRunTest, WhatIsDeletedHereForGoodStaysDeletedThoughTheOtherSideChangedItMeanwhile)
{
    a.add({{Field::Title, L"Gone"}});
    const RecordId kept = a.add({{Field::Title, L"Kept"}});
    const auto group = NewGroup(*a, "Gone too", GroupType::Plain);
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    b.change(ByTitle(b).at("Gone"), {{Field::Rating, L"80"}});
    ASSERT_OK(GroupOf(*b, GroupIdOf(*b, "Gone too"))->SetName("Renamed"));
    ASSERT_EQ(Sync(b).status, 0);

    ThrowOnError(
        a.trash()->DeleteRecords(*ListOf({Trash(a, {ByTitle(a).at("Gone")})->GetRecordID(0)}), nullptr));
    ASSERT_OK(GroupsOf(*a)->DeleteGroup(group->GetID()));
    const SyncOutcome deleted = Sync(a);
    ASSERT_EQ(deleted.status, 0);
    EXPECT_EQ(deleted.received, 0);
    EXPECT_EQ(deleted.sent, 2);
    // No number was given to the reference again.
    EXPECT_EQ(a.add({{Field::Title, L"Next"}}).number, kept.number + 1);
    for (TestLibrary* library : {&a, &b}) {
        ASSERT_EQ(Sync(*library).status, 0);
        EXPECT_THAT(ByTitle(*library), ElementsAre(testing::Key("Kept"), testing::Key("Next")));
        EXPECT_THAT(GroupsOf(**library)->GetGroupIDs(GroupType::Plain), IsEmpty());
    }
}

// A reference edited here while the other side deleted it for good keeps the edit and its file, and goes to
// the server again as a new reference, as a full sync keeps one that the server no longer has, where the
// deletion took it here too, and the edit with it, without a word. The library that deleted it is told that
// it came back.
TEST_F(SyncRunTest, AReferenceEditedHereWhileDeletedElsewhereKeepsTheEdit)
{
    const RecordId id = a.add({{Field::Title, L"Draft"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 paper"));
    a.add({{Field::Title, L"Other"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    ThrowOnError(
        b.trash()->DeleteRecords(*ListOf({Trash(b, {ByTitle(b).at("Draft")})->GetRecordID(0)}), nullptr));
    ASSERT_EQ(Sync(b).status, 0);

    a.change(id, {{Field::Title, L"Edited"}});
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_EQ(TextOf(id, Field::Title), "Edited");
    EXPECT_THAT(TextOf(id, Field::FileAttachments), testing::HasSubstr("paper.pdf"));
    const SyncOutcome restored = Sync(b);
    ASSERT_EQ(restored.status, 0);
    EXPECT_EQ(restored.restored, 1);
    EXPECT_THAT(ByTitle(b), ElementsAre(testing::Key("Edited"), testing::Key("Other")));
    EXPECT_THAT(TextOf(ByTitle(b).at("Edited"), Field::FileAttachments), testing::HasSubstr("paper.pdf"));
    ASSERT_EQ(Sync(a).status, 0);
    EXPECT_THAT(ByTitle(a), ElementsAre(testing::Key("Edited"), testing::Key("Other")));
    EXPECT_EQ(Count(a, IDatabaseSync::kChanged) + Count(a, IDatabaseSync::kNew), 0);
    EXPECT_EQ(Count(b, IDatabaseSync::kChanged) + Count(b, IDatabaseSync::kNew), 0);
    a.change(id, {{Field::Title, L"Edited again"}});
    ASSERT_EQ(Sync(a).status, 0);
    const SyncOutcome again = Sync(b);
    EXPECT_EQ(again.received, 1);
    EXPECT_EQ(again.restored, 0);
}

// So does one whose PDF was written anew here, as the PDF pane does with notes, or that was given a file
// here: the notes and the file aren't lost with it.
TEST_F(SyncRunTest, AReferenceWhoseFilesChangedHereWhileDeletedElsewhereKeepsThem)
{
    const RecordId id = a.add({{Field::Title, L"Annotated"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 paper"));
    const RecordId given = a.add({{Field::Title, L"Given"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    ThrowOnError(
        b.trash()->DeleteRecords(*Trash(b, {ByTitle(b).at("Annotated"), ByTitle(b).at("Given")}), nullptr));
    ASSERT_EQ(Sync(b).status, 0);

    ASSERT_TRUE(CFileUtils::write(AttachmentOf(id), "%PDF-1.4 annotated"));
    ThrowOnError(FilesOf(*a)->FileChanged(id.number, TextOf(id, Field::FileAttachments)));
    a.attach(given, a.folder().write("given.pdf", "%PDF-1.4 given"));
    const SyncOutcome kept = Sync(a);
    ASSERT_EQ(kept.status, 0) << kept.message;
    ASSERT_THAT(ByTitle(a), ElementsAre(testing::Key("Annotated"), testing::Key("Given")));
    EXPECT_EQ(CFileUtils::read(AttachmentOf(id)), "%PDF-1.4 annotated");
    EXPECT_EQ(CFileUtils::read(AttachmentOf(given)), "%PDF-1.4 given");
    const SyncOutcome restored = Sync(b);
    ASSERT_EQ(restored.status, 0) << restored.message;
    EXPECT_EQ(restored.restored, 2);
    ASSERT_THAT(ByTitle(b), ElementsAre(testing::Key("Annotated"), testing::Key("Given")));
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Annotated"))), "%PDF-1.4 annotated");
    EXPECT_EQ(CFileUtils::read(AttachmentOf(ByTitle(b).at("Given"))), "%PDF-1.4 given");
    EXPECT_EQ(Sync(a).received + Sync(b).received, 0);
}

// A number that the site settings give puts a synced library back there when it opens, so that its next sync
// takes what came after it again, as support may ask: what the library lost comes back, nothing is doubled,
// and a library that has never synced keeps its first sync.
TEST_F(SyncRunTest, TheSiteSettingsNumberOfChangesTakesASyncedLibraryBackWhenItOpens)
{
    a.add({{Field::Title, L"First"}});
    ASSERT_EQ(Sync(a).status, 0);
    a.add({{Field::Title, L"Second"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    // A reference that the library lost, with what it knew of it.
    {
        Engine::Library& library = Engine::Library::Of(*b);
        Engine::Transaction transaction(library);
        const int second = ByTitle(b).at("Second").number;
        library.records().erase(transaction, std::span(&second, 1), nullptr);
        transaction.sql().run("DELETE FROM sync_tombstone");
        transaction.commit();
    }
    const std::string before = UsnOf(b);
    TestLibrary never("Never");
    LoopbackSyncServer::WriteSettings(server.address(), "<usn>1</usn>");
    for (TestLibrary* library : {&b, &never})
        library->reopen();
    LoopbackSyncServer::WriteSettings(server.address());
    EXPECT_EQ(UsnOf(b), "1");
    EXPECT_EQ(UsnOf(never), "");
    EXPECT_EQ(Sync(never).received, 2);
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_THAT(ByTitle(b), ElementsAre(testing::Key("First"), testing::Key("Second")));
    EXPECT_EQ(UsnOf(b), before);
}

// Also when the reference has changed here meanwhile, as opening it marks it read.
TEST_F(SyncRunTest, AFileAttachedLaterReachesTheOtherLibrary)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Paper");
    b.attach(other, b.folder().write("later.pdf", "%PDF-1.4 later"));
    ASSERT_EQ(Sync(b).status, 0);
    a.change(id, {{Field::ReadStatus, L"1"}});
    const SyncOutcome taken = Sync(a);
    ASSERT_EQ(taken.status, 0);
    EXPECT_EQ(taken.conflicts, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(id)), "%PDF-1.4 later");
    ASSERT_EQ(Sync(b).status, 0);
    EXPECT_EQ(TextOf(other, Field::ReadStatus), "1");
}

// Figures that both libraries gave one reference: the newer one stays on both sides, and the account keeps
// one.
TEST_F(SyncRunTest, TheNewerOfTwoFiguresGivenToOneReferenceIsKeptEverywhere)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Paper");
    const auto giveFigure = [](TestLibrary& library, RecordId record, const std::string& bytes) {
        CBasePtr<IImageCollection> figures;
        ThrowOnError(GetDatabaseExtension()->GetImageCollection(*library, figures));
        std::string figure;
        ThrowOnError(figures->AddFigure(library.folder().write("plot.png", bytes).utf8(), figure));
        library.change(record, {{Field::Figure, Common::UTF8ToWide(figure)}});
    };
    const auto figureOf = [](TestLibrary& library, RecordId record) {
        CBasePtr<IImageCollection> figures;
        ThrowOnError(GetDatabaseExtension()->GetImageCollection(*library, figures));
        std::string path;
        if (figures->GetFigurePath(TextOf(record, Field::Figure), path) != Status::Ok)
            return std::string("no figure");
        return CFileUtils::read(CPath(path)).value_or("no file");
    };
    giveFigure(a, id, "\x89PNG older plot");
    ASSERT_EQ(Sync(a).status, 0);
    QTest::qWait(2100); // The clock is what is waited for: b's figure is the newer.
    giveFigure(b, other, "\x89PNG newer plot");
    const SyncOutcome both = Sync(b);
    ASSERT_EQ(both.status, 0) << both.message;
    EXPECT_EQ(both.conflicts, 0);
    EXPECT_EQ(figureOf(b, other), "\x89PNG newer plot");
    const SyncOutcome taken = Sync(a);
    ASSERT_EQ(taken.status, 0);
    EXPECT_EQ(taken.failedItems, 0);
    EXPECT_EQ(figureOf(a, id), "\x89PNG newer plot");
    TestLibrary c{"C"};
    ASSERT_EQ(Sync(c).status, 0);
    EXPECT_EQ(figureOf(c, ByTitle(c).at("Paper")), "\x89PNG newer plot");
    EXPECT_EQ(Sync(b).received + Sync(a).received, 0);

    // The other way round: the figure that the server's newer one takes the place of leaves the data folder.
    const RecordId next = a.add({{Field::Title, L"Next"}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId nextThere = ByTitle(b).at("Next");
    giveFigure(b, nextThere, "\x89PNG older here");
    CBasePtr<IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*b, figures));
    std::string older;
    ThrowOnError(figures->GetFigurePath(TextOf(nextThere, Field::Figure), older));
    QTest::qWait(2100);
    giveFigure(a, next, "\x89PNG newer there");
    ASSERT_EQ(Sync(a).status, 0);
    const SyncOutcome replaced = Sync(b);
    ASSERT_EQ(replaced.status, 0) << replaced.message;
    EXPECT_EQ(figureOf(b, nextThere), "\x89PNG newer there");
    EXPECT_FALSE(CPath(older).exists());
}

// As the PDF pane saves what the user drew on a file.
TEST_F(SyncRunTest, AFileAnnotatedInOneLibraryReachesTheOther)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 plain"));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId other = ByTitle(b).at("Paper");
    QTest::qWait(1100); // The clock is what is waited for: the annotated file is the newer.
    ASSERT_TRUE(CFileUtils::write(AttachmentOf(id), "%PDF-1.4 annotated"));
    ThrowOnError(FilesOf(*a)->FileChanged(id.number, TextOf(id, Field::FileAttachments)));
    ASSERT_EQ(Sync(a).status, 0);
    const SyncOutcome taken = Sync(b);
    ASSERT_EQ(taken.status, 0);
    EXPECT_EQ(taken.failedItems, 0);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(other)), "%PDF-1.4 annotated");
    EXPECT_EQ(Sync(b).received + Sync(a).received, 0);
}

TEST_F(SyncRunTest, AGroupSharedWithOthersShowsItInEveryLibraryOfTheAccount)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    const auto methods = NewGroup(*a, "Methods", GroupType::Plain, {id});
    NewGroup(*a, "Mine", GroupType::Plain, {id});
    ASSERT_EQ(Sync(a).status, 0);
    CBasePtr<IDatabaseSync::ISyncItem> item;
    ThrowOnError(SyncOf(a)->GetItemByID(IDatabaseSync::kGroup, 0, methods->GetID(), item));
    SharingOwner(server).shareGroup(item->GetSyncInfo().guid, "b@example.invalid");
    ASSERT_EQ(Sync(b).status, 0);
    const auto iconOf = [&](const std::string& name) {
        std::string icon;
        std::ignore = GroupOf(*b, GroupIdOf(*b, name))->GetRule("ICON", icon);
        return icon;
    };
    EXPECT_EQ(iconOf("Methods"), "1089");
    EXPECT_EQ(iconOf("Mine"), "");
    EXPECT_EQ(Sync(b).sent, 0);
}

// A group that goes to the server as new, as one whose tracking was dropped does, is shared with no one
// there, whatever icons it showed.
TEST_F(SyncRunTest, AGroupThatGoesToTheServerAsNewNoLongerShowsAsShared)
{
    const auto group = NewGroup(*a, "Was shared", GroupType::Plain);
    ASSERT_OK(group->SetRule("ICON", "1089"));
    ASSERT_OK(group->SetRule("ICON_LARGE", "1090"));
    ASSERT_EQ(Sync(a).status, 0);
    for (const char* rule : {"ICON", "ICON_LARGE"}) {
        std::string icon;
        std::ignore = GroupOf(*a, group->GetID())->GetRule(rule, icon);
        EXPECT_EQ(icon, "") << rule;
    }
    EXPECT_EQ(Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged), 0);
}

TEST_F(SyncRunTest, ACombinedGroupOfACombinedGroupNamesItOnTheOtherSide)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    const auto plain = NewGroup(*a, "Reading", GroupType::Plain, {id});
    const auto outer = NewGroup(*a, "Outer", GroupType::Combined);
    const auto inner = NewGroup(*a, "Inner", GroupType::Combined);
    ThrowOnError(inner->SetRule("SET_SEARCH", "<set><group>" + plain->GetID() + "</group></set>"));
    ThrowOnError(outer->SetRule("SET_SEARCH", "<set><group>" + inner->GetID() + "</group></set>"));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    std::string rule;
    ThrowOnError(GroupOf(*b, GroupIdOf(*b, "Outer", GroupType::Combined))->GetRule("SET_SEARCH", rule));
    EXPECT_EQ(rule, "<set><group>" + GroupIdOf(*b, "Inner", GroupType::Combined) + "</group></set>");
}

} // namespace

// Renamed by hand or after the reference's fields, in a library that took the file from the other one.
TEST_F(SyncRunTest, AFileRenamedInOneLibraryIsRenamedInTheOther)
{
    using Rename = std::function<void(TestLibrary&, RecordId)>;
    const std::pair<const char*, Rename> renames[] = {
        {"Brand.pdf",
         [](TestLibrary& library, RecordId) {
             LinkCounts counts;
             ThrowOnError(GetDatabaseExtension()->RenameAttachments(
                 *library.all(), {RenameOptions::Scheme::Title}, nullptr, counts));
             ASSERT_EQ(counts.changed, 1);
         }},
        {"1979.pdf",
         [](TestLibrary& library, RecordId id) {
             const std::string before = TextOf(id, Field::FileAttachments);
             IPdfCollection::Edit edit{before};
             ThrowOnError(FilesOf(*library)->RenameLink(0, "1979.pdf", edit));
             library.change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
             ThrowOnError(FilesOf(*library)->UpdateFiles(before, edit.fieldText));
         }},
    };
    for (const auto& [name, rename] : renames) {
        SCOPED_TRACE(name);
        TestLibrary& one = a;
        TestLibrary& other = b;
        const std::wstring title = name[0] == '1' ? L"Ancel" : L"Brand";
        const RecordId id = one.add({{Field::Title, title}});
        one.attach(id, one.folder().write("fromA.pdf", "%PDF-1.4 from A"));
        ASSERT_EQ(Sync(one).status, 0);
        ASSERT_EQ(Sync(other).status, 0);
        const RecordId there = ByTitle(other).at(Common::ToUTF8(title));
        const CPath before = AttachmentOf(there);
        rename(other, there);
        EXPECT_EQ(AttachmentOf(there).copy_unicode_item(CPath::item_name), Common::UTF8ToWide(name));
        const SyncOutcome sent = Sync(other);
        ASSERT_EQ(sent.status, 0) << sent.message;
        EXPECT_GT(sent.sent, 0);
        const SyncOutcome taken = Sync(one);
        ASSERT_EQ(taken.status, 0) << taken.message;
        const CPath after = AttachmentOf(id);
        EXPECT_EQ(after.copy_unicode_item(CPath::item_name), Common::UTF8ToWide(name));
        EXPECT_EQ(CFileUtils::read(after), "%PDF-1.4 from A");
        EXPECT_EQ(FilesOf(*one)->GetLinks(TextOf(id, Field::FileAttachments)).size(), 1u);
        EXPECT_THAT(QDir(QFileInfo(after.qstring()).path()).entryList(QDir::Files),
                    ElementsAre(QString::fromUtf8(name)));
        EXPECT_FALSE(before.exists());
        EXPECT_EQ(Sync(one).received + Sync(other).received, 0);
    }
}

// A file or figure taken off its reference in one library goes from the other's data folder too, not only
// from its reference.
TEST_F(SyncRunTest, AFileOrFigureRemovedInOneLibraryLeavesTheOthersDataFolder)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 paper"));
    CBasePtr<IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*a, figures));
    std::string figure;
    ThrowOnError(figures->AddFigure(a.folder().write("plot.png", "\x89PNG plot").utf8(), figure));
    a.change(id, {{Field::Figure, Common::UTF8ToWide(figure)}});
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId there = ByTitle(b).at("Paper");
    const CPath file = AttachmentOf(there);
    CBasePtr<IImageCollection> theirFigures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(*b, theirFigures));
    std::string figurePath;
    ThrowOnError(theirFigures->GetFigurePath(TextOf(there, Field::Figure), figurePath));
    ASSERT_TRUE(file.exists());
    ASSERT_TRUE(CPath(figurePath).exists());

    const std::string before = TextOf(id, Field::FileAttachments);
    IPdfCollection::Edit edit{before};
    ThrowOnError(FilesOf(*a)->DeleteLink(0, edit));
    a.change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}, {Field::Figure, L""}});
    ThrowOnError(FilesOf(*a)->UpdateFiles(before, edit.fieldText));
    const SyncOutcome sent = Sync(a);
    ASSERT_EQ(sent.status, 0) << sent.message;
    const SyncOutcome taken = Sync(b);
    ASSERT_EQ(taken.status, 0) << taken.message;
    EXPECT_EQ(taken.failedItems, 0);
    EXPECT_EQ(TextOf(there, Field::FileAttachments), "");
    EXPECT_EQ(TextOf(there, Field::Figure), "");
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(CPath(figurePath).exists());
    EXPECT_EQ(Sync(b).received + Sync(a).received, 0);
}

// A file that one library wrote anew, as the PDF pane does with notes, while the other took it off its
// reference: the new bytes are kept, and go to the other library again.
TEST_F(SyncRunTest, AFileWrittenHereWhileRemovedElsewhereIsKeptEverywhere)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 plain"));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const RecordId there = ByTitle(b).at("Paper");
    const std::string before = TextOf(there, Field::FileAttachments);
    IPdfCollection::Edit edit{before};
    ThrowOnError(FilesOf(*b)->DeleteLink(0, edit));
    b.change(there, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
    ThrowOnError(FilesOf(*b)->UpdateFiles(before, edit.fieldText));
    ASSERT_EQ(Sync(b).status, 0);
    ASSERT_TRUE(CFileUtils::write(AttachmentOf(id), "%PDF-1.4 annotated"));
    ThrowOnError(FilesOf(*a)->FileChanged(id.number, TextOf(id, Field::FileAttachments)));

    const SyncOutcome kept = Sync(a);
    ASSERT_EQ(kept.status, 0) << kept.message;
    ASSERT_EQ(FilesOf(*a)->GetLinks(TextOf(id, Field::FileAttachments)).size(), 1u);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(id)), "%PDF-1.4 annotated");
    const SyncOutcome back = Sync(b);
    ASSERT_EQ(back.status, 0) << back.message;
    ASSERT_EQ(FilesOf(*b)->GetLinks(TextOf(there, Field::FileAttachments)).size(), 1u);
    EXPECT_EQ(CFileUtils::read(AttachmentOf(there)), "%PDF-1.4 annotated");
    EXPECT_EQ(Sync(a).received + Sync(b).received, 0);
}

// A file renamed in one library while the other wrote it anew, or only rated its reference, before either
// syncs. Whichever syncs first, both end with the new name and the newer bytes: a rename writes no bytes,
// so a server's copy whose bytes are the ones that a library last synced brings it a name at most, and the
// library that only renamed the file takes the bytes that the server has anew before it sends the name,
// whatever the time of its copy. Bytes that a library has are never fetched again.
TEST_F(SyncRunTest, AFileRenamedHereAndWrittenThereKeepsBothTheNameAndTheBytes)
{
    const auto inodeOf = [](const CPath& file) {
        struct stat info{};
        return ::stat(file.utf8().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    struct Case {
        const char* title;
        bool written; // Or only rated.
        bool renamerFirst;
        bool renamedCopyAhead = false; // Its time is later than the writing's, as when a clock is ahead.
    };
    const Case cases[] = {
        {"The renaming library syncs first", true, true},
        {"The writing library syncs first", true, false},
        {"The renamed copy's time is ahead", true, false, true},
        {"The other library only rated it", false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.title);
        const RecordId id = a.add({{Field::Title, Common::UTF8ToWide(each.title)}});
        a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 plain"));
        ASSERT_EQ(Sync(a).status, 0);
        ASSERT_EQ(Sync(b).status, 0);
        const RecordId other = ByTitle(b).at(each.title);
        const std::string before = TextOf(other, Field::FileAttachments);
        IPdfCollection::Edit edit{before};
        ASSERT_OK(FilesOf(*b)->RenameLink(0, "renamed.pdf", edit));
        b.change(other, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
        ASSERT_OK(FilesOf(*b)->UpdateFiles(before, edit.fieldText));
        if (each.written) {
            ASSERT_TRUE(CFileUtils::write(AttachmentOf(id), "%PDF-1.4 annotated"));
            ASSERT_OK(FilesOf(*a)->FileChanged(id.number, TextOf(id, Field::FileAttachments)));
        } else {
            a.change(id, {{Field::Rating, L"3"}});
        }
        if (each.renamedCopyAhead)
            ASSERT_TRUE(
                SetFileTime(AttachmentOf(other), std::chrono::system_clock::now() + std::chrono::hours(1)));
        const auto writersFile = inodeOf(AttachmentOf(id)), renamersFile = inodeOf(AttachmentOf(other));

        for (TestLibrary* library : each.renamerFirst ? std::vector{&b, &a, &b} : std::vector{&a, &b, &a}) {
            const SyncOutcome outcome = Sync(*library);
            ASSERT_EQ(outcome.status, 0) << outcome.message;
            EXPECT_EQ(outcome.failedItems, 0);
        }
        const std::string bytes = each.written ? "%PDF-1.4 annotated" : "%PDF-1.4 plain";
        for (const auto& [library, record] : {std::pair{&a, id}, std::pair{&b, other}}) {
            EXPECT_EQ(FilesOf(**library)->GetLinks(TextOf(record, Field::FileAttachments)).size(), 1u);
            const CPath file = AttachmentOf(record);
            EXPECT_EQ(CFileUtils::read(file), bytes);
            EXPECT_EQ(file.copy_unicode_item(CPath::item_name), L"renamed.pdf");
            EXPECT_THAT(QDir(QFileInfo(file.qstring()).path()).entryList(QDir::Files),
                        ElementsAre("renamed.pdf"));
        }
        // A download replaces the file; a rename keeps it.
        EXPECT_EQ(inodeOf(AttachmentOf(id)), writersFile);
        EXPECT_EQ(inodeOf(AttachmentOf(other)) == renamersFile, !each.written);
        EXPECT_EQ(Sync(b).received + Sync(a).received, 0);
    }
}

// Bytes that another program wrote into a library's file are no change that the library noted. Where it
// synced them before it kept their checksum, as a converted library did, it can't tell them from the bytes
// it synced: the newer copy stays, also of a file renamed here.
TEST_F(SyncRunTest, AFileRenamedHereAndWrittenByAnotherProgramKeepsItsNewerBytes)
{
    const RecordId id = a.add({{Field::Title, L"Converted"}});
    a.attach(id, a.folder().write("paper.pdf", "%PDF-1.4 plain"));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    b.change(ByTitle(b).at("Converted"), {{Field::Rating, L"3"}});
    ASSERT_EQ(Sync(b).status, 0);
    {
        Engine::Transaction transaction(Engine::Library::Of(*a));
        transaction.sql().run("UPDATE sync_item SET synced_checksum = NULL");
        transaction.commit();
    }
    const std::string before = TextOf(id, Field::FileAttachments);
    IPdfCollection::Edit edit{before};
    ASSERT_OK(FilesOf(*a)->RenameLink(0, "renamed.pdf", edit));
    a.change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
    ASSERT_OK(FilesOf(*a)->UpdateFiles(before, edit.fieldText));
    ASSERT_TRUE(CFileUtils::write(AttachmentOf(id), "%PDF-1.4 annotated elsewhere"));

    const SyncOutcome outcome = Sync(a);
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(CFileUtils::read(AttachmentOf(id)), "%PDF-1.4 annotated elsewhere");
    EXPECT_EQ(AttachmentOf(id).copy_unicode_item(CPath::item_name), L"renamed.pdf");
    EXPECT_EQ(TextOf(id, Field::Rating), "3");
}

// A group or a set renamed in both libraries before the second syncs: the later name stays on both sides,
// also when the later one reaches the server first.
TEST_F(SyncRunTest, AGroupOrSetRenamedInBothLibrariesEndsWithTheLaterName)
{
    const auto setOf = [](TestLibrary& library, const std::string& name) {
        std::vector<StoredGroupSet> sets;
        ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*library), sets));
        const auto found = std::ranges::find(sets, name, &StoredGroupSet::name);
        return found == sets.end() ? std::optional<StoredGroupSet>() : *found;
    };
    using Rename = std::function<void(TestLibrary&, const std::string&, const std::string&)>;
    const std::pair<const char*, Rename> kinds[] = {
        {"group",
         [](TestLibrary& library, const std::string& from, const std::string& to) {
             ThrowOnError(GroupOf(*library, GroupIdOf(*library, from))->SetName(to));
         }},
        {"set",
         [&](TestLibrary& library, const std::string& from, const std::string& to) {
             StoredGroupSet set = setOf(library, from).value();
             set.name = to;
             ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*library), set));
         }},
    };
    int round = 0;
    for (const auto& [kind, rename] : kinds) {
        for (const bool laterSyncsFirst : {true, false}) {
            SCOPED_TRACE(std::string(kind) + (laterSyncsFirst ? ", the later renamed syncs first" : ""));
            const std::string name = "Named " + std::to_string(++round);
            const auto group = NewGroup(*a, name.c_str());
            ThrowOnError(
                GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-" + name, name, {group->GetID()}}));
            ASSERT_EQ(Sync(a).status, 0);
            ASSERT_EQ(Sync(b).status, 0);

            rename(b, name, "Earlier " + name);
            if (!laterSyncsFirst)
                ASSERT_EQ(Sync(b).status, 0);
            QTest::qWait(50); // The clock is what is waited for: a's rename is the later.
            rename(a, name, "Later " + name);
            for (TestLibrary* library : laterSyncsFirst ? std::vector{&a, &b, &a} : std::vector{&a, &b}) {
                const SyncOutcome outcome = Sync(*library);
                ASSERT_EQ(outcome.status, 0) << outcome.message;
            }
            for (TestLibrary* library : {&a, &b}) {
                if (std::string(kind) == "group")
                    EXPECT_NE(GroupIdOf(**library, "Later " + name), "");
                else
                    EXPECT_TRUE(setOf(*library, "Later " + name));
            }
        }
    }
}

// A group or set that the server sends without a name, as a faulty server might, is neither made here nor
// renamed to nothing.
TEST_F(SyncRunTest, AGroupOrSetThatTheServerSendsWithoutANameIsNotTakenIn)
{
    const auto setNames = [](TestLibrary& library) {
        std::vector<StoredGroupSet> sets;
        ThrowOnError(GetGroupsExtension()->GetGroupSets(*GroupsOf(*library), sets));
        std::vector<std::string> names;
        for (const StoredGroupSet& set : sets)
            names.push_back(set.name);
        std::ranges::sort(names);
        return names;
    };
    const auto groupNames = [](TestLibrary& library) {
        std::vector<std::string> names;
        for (const std::string& id : GroupsOf(*library)->GetGroupIDs(GroupType::Plain))
            names.push_back(GroupOf(*library, id)->GetName());
        std::ranges::sort(names);
        return names;
    };
    const auto unname = [&] {
        sqlite3* store = nullptr;
        ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(store, "UPDATE items SET name = '' WHERE kind IN ('group', 'groupset')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(store);
    };
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    const auto group = NewGroup(*a, "Methods", GroupType::Plain, {id});
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), {"set-topics", "Topics", {group->GetID()}}));
    ASSERT_EQ(Sync(a).status, 0);
    ASSERT_EQ(Sync(b).status, 0);
    const std::vector<std::string> setsBefore = setNames(b);
    ASSERT_THAT(groupNames(b), ElementsAre("Methods"));
    ThrowOnError(group->SetName("Methods of work"));
    StoredGroupSet renamed{"set-topics", "Topics of work", {group->GetID()}};
    ThrowOnError(GetGroupsExtension()->WriteSet(*GroupsOf(*a), renamed));
    ASSERT_EQ(Sync(a).status, 0);
    unname();
    const SyncOutcome kept = Sync(b);
    ASSERT_EQ(kept.status, 0) << kept.message;
    EXPECT_THAT(groupNames(b), ElementsAre("Methods"));
    EXPECT_EQ(setNames(b), setsBefore);

    TestLibrary c{"C"};
    const SyncOutcome fresh = Sync(c);
    ASSERT_EQ(fresh.status, 0) << fresh.message;
    EXPECT_THAT(groupNames(c), IsEmpty());
    EXPECT_THAT(setNames(c), testing::Not(testing::Contains("")));
    EXPECT_EQ(ByTitle(c).count("Paper"), 1u);
}

// A first upload from a library large enough for its changes to be counted, and its records read ahead, on
// the pool (50,000 records and a thousand changes or more).
class LargeUploadTest : public SyncRunTest {
protected:
    static constexpr int kReferences = 50000;

    void SetUp() override { AddNumbered(a, kReferences); }

    // The GUIDs of the references that the server has answered, sorted, one for each; with `unanswered`,
    // also those that went, or were to go, with a GUID of their own, and whose answer never came.
    std::vector<std::string> SentGuids(bool unanswered = false)
    {
        std::vector<std::string> guids;
        Engine::Rows rows = Engine::Library::Of(*a).sql().query(
            "SELECT coalesce(guid, sent_guid) AS named FROM sync_item"
            " WHERE kind = 1 AND (guid IS NOT NULL OR ?) AND named IS NOT NULL ORDER BY named",
            unanswered);
        while (rows.next())
            guids.emplace_back(rows.text(0));
        return guids;
    }

    // Those of the references that the server holds, sorted.
    std::vector<std::string> ServerGuids() const
    {
        std::vector<std::string> guids;
        sqlite3* store = nullptr;
        EXPECT_EQ(sqlite3_open_v2((server.data() / "sync.sqlite").utf8().c_str(), &store,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(store,
                                     "SELECT guid FROM items WHERE kind = 'reference' AND expunged = 0"
                                     " ORDER BY guid",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            guids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(store);
        return guids;
    }

    long Unsent() { return Count(a, IDatabaseSync::kNew) + Count(a, IDatabaseSync::kChanged); }

    // Every reference is on the server once, as the library knows it, and nothing is left to send.
    void ExpectUploadedOnce()
    {
        const std::vector<std::string> sent = SentGuids();
        EXPECT_EQ(sent.size(), std::size_t{kReferences});
        EXPECT_EQ(std::ranges::adjacent_find(sent), sent.end());
        EXPECT_EQ(ServerGuids(), sent);
        EXPECT_EQ(Unsent(), 0);
        const SyncOutcome again = Sync(a);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.sent, 0);
        EXPECT_EQ(again.received, 0);
        EXPECT_EQ(a->GetRecordCount(), kReferences);
    }
};

TEST_F(LargeUploadTest, SendsEachReferenceOnceAndShowsTheChangesCounted)
{
    const long changes = Unsent();
    ASSERT_GE(changes, kReferences);
    auto watching = CreateInstance<Observer>();
    long shown = -1;
    watching->onProgress = [&](const char* caption, long done, long total) {
        if (std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" && done == 0 && shown < 0)
            shown = total;
    };
    const SyncOutcome outcome = Sync(a, watching);
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(outcome.sent, kReferences);
    EXPECT_EQ(shown, changes);
    ExpectUploadedOnce();
}

// Closed as the window closes it during the upload, the run cancelled first, while the records after those
// packed are read on the pool: the close waits for that reading, and the library, open again, takes the
// upload up, sending nothing twice.
TEST_F(LargeUploadTest, ClosedDuringTheUploadTakesItUpOnceOpenAgain)
{
    auto watching = CreateInstance<Observer>();
    bool midway = false;
    watching->onProgress = [&](const char* caption, long done, long) {
        midway |= std::string_view(caption) == "IDS_SYNC_SENDING_UPDATES" && done >= 5000;
    };
    CBasePtr<ISyncRun> run;
    ASSERT_EQ(GetSyncService()->StartSync(*a, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword},
                                          watching, run),
              Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return midway || watching->done; }, 120000));
    ASSERT_FALSE(watching->done) << "the upload ended before it was midway";
    run->Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->done; }, 120000));
    EXPECT_EQ(watching->outcome.status, 18);
    run = nullptr;
    a.reopen();

    EXPECT_EQ(a->GetRecordCount(), kReferences);
    // The server holds only references that the library has named, each once; some are yet to go. The
    // cancel can cut the reply to a batch that the server has stored: its references are known by the GUIDs
    // that they went with.
    const std::vector<std::string> named = SentGuids(true), held = ServerGuids();
    EXPECT_EQ(std::ranges::adjacent_find(held), held.end());
    EXPECT_TRUE(std::ranges::includes(named, held));
    EXPECT_GT(held.size(), 0u);
    EXPECT_LT(held.size(), std::size_t{kReferences});
    EXPECT_GT(Unsent(), 0);
    const SyncOutcome rest = Sync(a);
    ASSERT_EQ(rest.status, 0) << rest.message;
    EXPECT_GT(rest.sent, 0);
    ExpectUploadedOnce();
}
