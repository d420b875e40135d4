#include "desktop/files/CompressedLibrary.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "journeys/survival/OnlineStore.h"
#include "journeys/survival/SyncWithAccount.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IDatabaseSync.h"
#include "services/IGroups.h"
#include "services/IPdfCollection.h"
#include "services/ISyncService.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/WaitingObserver.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include <QFile>
#include <QTest>

#include <gmock/gmock.h>

using namespace OVServices;
using testing::ElementsAre;

namespace {

// A library of references, some of them with a file of their own.
void Fill(TestLibrary& library, const std::wstring& side, int references, int withFiles)
{
    std::vector<QMRecord> records;
    for (int i = 0; i < references; ++i)
        records.push_back(MakeRecord({{Field::Title, side + L" " + std::to_wstring(i)}}));
    const std::vector<RecordId> ids = IdsOf(*library.addAll(records));
    for (int i = 0; i < withFiles; ++i) {
        const std::string name = Common::ToUTF8(side) + "-" + std::to_string(i) + ".pdf";
        library.attach(ids[static_cast<std::size_t>(i * (references / withFiles))],
                       library.folder().write(name, "%PDF-1.4\n" + name + std::string(4096, 'x')));
    }
}

class SyncedFiles : public testing::Test {
protected:
    SyncedFiles() { BindTestEngine(); }

    // Signed in to the account at the server, as a call of the client's own.
    QMWebSync::Bag signedIn() const
    {
        const QMWebSync::Bag bag = Transfer::ITransferDetailsImp::CreateInstance();
        bag->SetInfo(Transfer::akServer, server.clientAddress().c_str());
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
        bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
        bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
        CSyncSoapServer service;
        QMWebSync::Authenticate(service, bag);
        return bag;
    }

    LoopbackSyncServer server;
    TestLibrary a{"A"};
    TestLibrary b{"B"};
};

// Two libraries of the account that sync at the same moment, while each sends its references and then their
// files, each take in what the other sent: every file is on both sides once the next sync of each is done.
TEST_F(SyncedFiles, TwoSyncsThatOverlapEndWithEveryFileOnBothSides)
{
    Fill(a, L"A", 400, 20);
    Fill(b, L"B", 400, 20);
    std::array observers = {CreateInstance<WaitingObserver>(), CreateInstance<WaitingObserver>()};
    std::array<CBasePtr<Quillmark::ISyncRun>, 2> runs;
    const Quillmark::SyncAccount account{LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword};
    ThrowOnError(GetSyncService()->StartSync(*a, account, observers[0], runs[0]));
    ThrowOnError(GetSyncService()->StartSync(*b, account, observers[1], runs[1]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return observers[0]->done && observers[1]->done; }, 240'000));
    ASSERT_EQ(observers[0]->outcome.status, 0);
    ASSERT_EQ(observers[1]->outcome.status, 0);
    for (TestLibrary* each : {&a, &b})
        ASSERT_EQ(SyncWithAccount(**each).status, 0);

    const auto files = FilesByTitle(*a);
    EXPECT_EQ(files.size(), 800u);
    EXPECT_EQ(FilesByTitle(*b), files);
    const std::vector<OnlineStore::File> online = OnlineStore(server.data()).files();
    EXPECT_EQ(online.size(), 40u);
    EXPECT_EQ(AllFiles(*a), online);
}

// The same, step by step: a reference that went online before its file had come to another library, which
// then takes the file in once it is online.
TEST_F(SyncedFiles, AFileThatGoesOnlineAfterItsReferenceReachesALibraryThatHasTheReference)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    const CPath pdf = a.folder().write("paper.pdf", "%PDF-1.4 paper");
    a.attach(id, pdf);
    CBasePtr<Quillmark::IPdfCollection> collection;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*a, collection));
    const CPath attached(collection->GetLinks(TextOf(id, Field::FileAttachments)).at(0).path);
    const CPath aside = a.folder() / "aside.pdf";
    // Missing while the reference goes, the file stays to be sent.
    ASSERT_TRUE(CFileUtils::rename(attached, aside));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    EXPECT_THAT(FilesByTitle(*b).at("Paper"), testing::IsEmpty());

    ASSERT_TRUE(CFileUtils::rename(aside, attached));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    EXPECT_EQ(FilesByTitle(*b).at("Paper"), FilesByTitle(*a).at("Paper"));
    EXPECT_EQ(FilesByTitle(*b).at("Paper").size(), 1u);
}

// A file that went up while its answer was lost, as when the program was killed, and is sent again: the
// server keeps one, and the other library has one.
TEST_F(SyncedFiles, AFileSentAgainTakesThePlaceOfTheFirst)
{
    const RecordId id = a.add({{Field::Title, L"Paper"}});
    a.attach(id, a.folder().write("k3_01160.pdf", "%PDF-1.4 once"));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    const auto first = OnlineStore(server.data()).fileItems();
    ASSERT_EQ(first.size(), 1u);

    const QMWebSync::Bag bag = signedIn();
    bag->SetInfo(Transfer::kFileName, L"k3_01160.pdf");
    bag->SetInfo(Transfer::akReferenceGUID, first[0].owner.c_str());
    bag->SetInfo(Transfer::kFileData, a.folder().write("again.pdf", "%PDF-1.4 once").wide().c_str());
    CSyncSoapServer service;
    QMWebSync::CreateFileResource(service, bag);
    const auto again = OnlineStore(server.data()).fileItems();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].guid, first[0].guid);
    EXPECT_GT(again[0].usn, first[0].usn);

    // Other bytes of that name are another file.
    bag->SetInfo(Transfer::kFileData, a.folder().write("other.pdf", "%PDF-1.4 other").wide().c_str());
    QMWebSync::CreateFileResource(service, bag);
    EXPECT_EQ(OnlineStore(server.data()).fileItems().size(), 2u);
}

// Emptying the Trash of a reference with a file expunges both online, and the other library loses both.
TEST_F(SyncedFiles, AReferenceEmptiedFromTheTrashTakesItsFilesOffline)
{
    const RecordId gone = a.add({{Field::Title, L"Gone"}});
    a.attach(gone, a.folder().write("gone.pdf", "%PDF-1.4 gone"));
    const RecordId kept = a.add({{Field::Title, L"Kept"}});
    a.attach(kept, a.folder().write("kept.pdf", "%PDF-1.4 kept"));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    ASSERT_EQ(AllFiles(*b).size(), 2u);

    CBasePtr<IRecordList> trashed;
    ThrowOnError(a->MoveToTrash(*ListOf({gone}), nullptr, trashed));
    ThrowOnError(a.trash()->DeleteRecords(*ListOf({trashed->GetRecordID(0)}), nullptr));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    const OnlineStore online(server.data());
    EXPECT_EQ(online.files(), AllFiles(*a));
    EXPECT_EQ(online.count("reference"), 1);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    EXPECT_EQ(FilesByTitle(*b), FilesByTitle(*a));
    EXPECT_THAT(FilesByTitle(*b), ElementsAre(testing::Key("Kept")));
}

} // namespace

namespace {

// The addresses of the web among a reference's attachments travel with it, both ways, and each side keeps
// its own files beside them.
TEST_F(SyncedFiles, TheWebsAddressesAmongTheAttachmentsTravelBothWays)
{
    const RecordId id = a.add({{Field::Title, L"Linked"}});
    a.change(id, {{Field::FileAttachments, L"https://www.jstor.org/stable/23022989"}});
    a.attach(id, a.folder().write("linked.pdf", "%PDF-1.4 linked"));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    const auto linksOf = [](TestLibrary& library) {
        CBasePtr<Quillmark::IPdfCollection> collection;
        ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*library, collection));
        CBasePtr<IRecordList> all = library.all();
        std::vector<std::string> links;
        for (const auto& link : collection->GetLinks(TextOf(all->GetRecordID(0), Field::FileAttachments)))
            links.push_back(link.path.empty() ? link.link
                                              : CPath(link.path).get_item(CPath::item_name).utf8());
        return links;
    };
    EXPECT_THAT(linksOf(b), ElementsAre("https://www.jstor.org/stable/23022989", "linked.pdf"));

    const RecordId there = b.all()->GetRecordID(0);
    b.change(there, {{Field::FileAttachments, Common::UTF8ToWide(TextOf(there, Field::FileAttachments)) +
                                                  L"\rhttps://example.org/b"}});
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    EXPECT_THAT(linksOf(a),
                ElementsAre("https://www.jstor.org/stable/23022989", "https://example.org/b", "linked.pdf"));
    EXPECT_EQ(AllFiles(*a), AllFiles(*b));
}

} // namespace

namespace {

// Answers the question of a merge as told, and keeps what it was told.
class Merging final : public WaitingObserver {
public:
    explicit Merging(bool agrees) : m_agrees(agrees) {}

    bool AskMerge(long online, long matched) override
    {
        asked.emplace(online, matched);
        return m_agrees;
    }

    std::optional<std::pair<long, long>> asked;

private:
    bool m_agrees;
};

CBasePtr<Merging> SyncMerging(IDatabase& library, bool agrees)
{
    auto merging = CreateInstance<Merging>(agrees);
    CBasePtr<Quillmark::ISyncRun> run;
    ThrowOnError(GetSyncService()->StartSync(
        library, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, merging, run));
    EXPECT_TRUE(QTest::qWaitFor([&] { return merging->done; }, 120'000));
    return merging;
}

int GuidsIn(IDatabase& library)
{
    CBasePtr<Quillmark::IDatabaseSync> sync;
    ThrowOnError(GetSyncService()->GetDatabaseSync(library, sync));
    CBasePtr<Quillmark::IDatabaseSync::ISyncItemCursor> items;
    ThrowOnError(
        sync->GetItems(Quillmark::IDatabaseSync::kSynced, Quillmark::IDatabaseSync::kReference, items));
    return static_cast<int>(items->GetCount());
}

using SyncedCopies = SyncedFiles;

// A library copied to another computer before it was ever synced, and synced from both: the user is asked
// before the second merges with the online library and told how many of its references are already there,
// and each of those is one reference, with its files and groups once, on both sides and online.
TEST_F(SyncedCopies, ACopyOfALibraryIsMergedWithItOnceTheUserAgrees)
{
    Fill(a, L"Copied", 300, 10);
    CBasePtr<IGroups> groups;
    ThrowOnError(a->GetGroups(groups));
    CBasePtr<IGroup> reading;
    ThrowOnError(
        groups->CreateGroup("Reading", GroupType::Plain, ListOf({a.all()->GetRecordID(3)}).get(), reading));
    const CPath archive = a.folder() / "Copied.qmkx";
    ASSERT_TRUE(CreateCompressedLibrary(*a, {}, archive));
    // On another computer.
    const CPath there = b.folder() / "Copied.qmkx";
    ASSERT_TRUE(QFile::copy(archive.qstring(), there.qstring()));
    const CPath copied = ExpandCompressedLibrary(there);
    ASSERT_FALSE(copied.empty());
    ASSERT_EQ(SyncWithAccount(*a).status, 0);

    CBasePtr<IDatabase> copy;
    ThrowOnError(GetDatabaseService()->OpenDatabase(copied.utf8(), {}, nullptr, copy));
    // Declined, nothing is merged.
    const auto declined = SyncMerging(*copy, false);
    EXPECT_EQ(declined->asked, std::pair(300L, 300L));
    EXPECT_EQ(declined->outcome.status, 18);
    EXPECT_EQ(GuidsIn(*copy), 0);

    const auto merged = SyncMerging(*copy, true);
    EXPECT_EQ(merged->asked, std::pair(300L, 300L));
    ASSERT_EQ(merged->outcome.status, 0);
    EXPECT_EQ(merged->outcome.matched, 300);
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    const OnlineStore online(server.data());
    EXPECT_EQ(online.count("reference"), 300);
    EXPECT_EQ(online.count("group"), 1);
    EXPECT_EQ(online.files(), AllFiles(*a));
    EXPECT_EQ(FilesByTitle(*copy), FilesByTitle(*a));
    EXPECT_EQ(GuidsIn(*copy), 300);
    ThrowOnError(copy->Close());
}

// A library that lost what it knew of its online references, as when its sync state was cleared, finds them
// again by where they came from: none is made a second time, and one changed since is a conflict.
TEST_F(SyncedCopies, ALibraryThatLostTheGuidsOfItsReferencesFindsThemByTheirForeignKeys)
{
    Fill(a, L"Known", 50, 2);
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    CBasePtr<Quillmark::IDatabaseSync> sync;
    ThrowOnError(GetSyncService()->GetDatabaseSync(*a, sync));
    ThrowOnError(sync->PurgeSyncState());
    const RecordId changed = a.all()->GetRecordID(7);
    a.change(changed, {{Field::Title, L"Known, revised"}});

    const auto again = SyncMerging(*a, true);
    ASSERT_EQ(again->outcome.status, 0);
    EXPECT_EQ(again->asked, std::pair(50L, 50L));
    EXPECT_EQ(again->outcome.matched, 50);
    EXPECT_EQ(again->outcome.conflicts, 1);
    const OnlineStore online(server.data());
    EXPECT_EQ(online.count("reference"), 50);
    EXPECT_EQ(online.files(), AllFiles(*a));
    EXPECT_EQ(a.all()->GetCount(), 50);
}

} // namespace

namespace {

std::string GuidOf(IDatabase& library, const RecordId& id)
{
    CBasePtr<Quillmark::IDatabaseSync> sync;
    ThrowOnError(GetSyncService()->GetDatabaseSync(library, sync));
    CBasePtr<Quillmark::IDatabaseSync::ISyncItem> item;
    ThrowOnError(sync->GetItemByID(Quillmark::IDatabaseSync::kReference, id.number, {}, item));
    return item->GetSyncInfo().guid;
}

// Edits of one reference in two libraries between their syncs: B changes `fieldOfB`, A the Notes.
struct BothEdit {
    const char* name;
    Field fieldOfB;
    long conflicts;

    friend void PrintTo(const BothEdit& edit, std::ostream* out) { *out << edit.name; }
};

class SyncedEdits : public SyncedFiles, public testing::WithParamInterface<BothEdit> {};

// Edits of different fields are merged with no question; a field that both changed is a conflict that names
// it, and whichever version the user keeps there, the other fields' edits of both libraries stay.
TEST_P(SyncedEdits, EditsOfOneReferenceInTwoLibrariesMeetFieldByField)
{
    const RecordId ofA =
        a.add({{Field::Title, L"Wings"}, {Field::Year, L"2019"}, {Field::Notes, L"First notes"}});
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    ASSERT_EQ(b.all()->GetCount(), 1);
    const RecordId ofB = b.all()->GetRecordID(0);
    a.change(ofA, {{Field::Notes, L"Notes of A"}});
    b.change(ofB, {{GetParam().fieldOfB, L"2021"}, {Field::Keywords, L"flight"}});
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    const Quillmark::SyncOutcome met = SyncWithAccount(*b);
    ASSERT_EQ(met.status, 0);
    EXPECT_EQ(met.conflicts, GetParam().conflicts);
    if (met.conflicts > 0) {
        std::vector<Quillmark::SyncConflict> conflicts;
        Quillmark::SyncOutcome fetched;
        ThrowOnError(GetSyncService()->GetConflicts(
            *b, {LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword}, {}, nullptr, conflicts, fetched));
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_THAT(conflicts[0].differing, ElementsAre(Field::Notes));
        ThrowOnError(GetSyncService()->KeepVersion(*b, ofB.number, &conflicts[0].serverVersion));
        ASSERT_EQ(SyncWithAccount(*b).status, 0);
    }
    ASSERT_EQ(SyncWithAccount(*a).status, 0);

    const std::string year = GetParam().fieldOfB == Field::Year ? "2021" : "2019";
    for (const RecordId& each : {ofA, ofB}) {
        EXPECT_EQ(TextOf(each, Field::Title), "Wings");
        EXPECT_EQ(TextOf(each, Field::Notes), "Notes of A");
        EXPECT_EQ(TextOf(each, Field::Year), year);
        EXPECT_EQ(TextOf(each, Field::Keywords), "flight");
    }
    EXPECT_EQ(a.all()->GetCount(), 1);
    EXPECT_EQ(b.all()->GetCount(), 1);
    EXPECT_EQ(OnlineStore(server.data()).count("reference"), 1);
    // Nothing is left to settle or to send.
    const Quillmark::SyncOutcome again = SyncWithAccount(*b);
    EXPECT_EQ(again.conflicts + again.received + again.sent, 0);
}

INSTANTIATE_TEST_SUITE_P(OtherOrSameField, SyncedEdits,
                         testing::Values(BothEdit{"TheYearAndTheNotes", Field::Year, 0},
                                         BothEdit{"TheNotesOnBothSides", Field::Notes, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference that A deleted for good while B edited it comes back to A with B's edit, as the reference it
// was online, and A is told.
TEST_F(SyncedFiles, AReferenceDeletedForGoodHereAndEditedElsewhereComesBackWithAWord)
{
    const RecordId ofA = a.add({{Field::Title, L"Draft"}, {Field::Year, L"2019"}});
    a.add({{Field::Title, L"Other"}});
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    const std::string guid = GuidOf(*a, ofA);
    ASSERT_FALSE(guid.empty());
    CBasePtr<IRecordList> trashed;
    ThrowOnError(a->MoveToTrash(*ListOf({ofA}), nullptr, trashed));
    ThrowOnError(a.trash()->DeleteRecords(*trashed, nullptr));
    ASSERT_EQ(SyncWithAccount(*a).status, 0);
    ASSERT_EQ(a.all()->GetCount(), 1);
    const auto there = TextsOf(*b.all(), Field::Title);
    const RecordId ofB = b.all()->GetRecordID(there[0] == "Draft" ? 0 : 1);
    b.change(ofB, {{Field::Title, L"Draft, revised"}});

    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    const Quillmark::SyncOutcome back = SyncWithAccount(*a);
    ASSERT_EQ(back.status, 0);
    EXPECT_EQ(back.restored, 1);
    EXPECT_EQ(wLocalString("IDS_SYNC_RESTORED", countText(back.restored), getPluralStr(back.restored),
                           getWasWereStr(back.restored)),
              L"1 reference deleted here was edited elsewhere and restored.");
    ASSERT_EQ(SyncWithAccount(*b).status, 0);

    for (TestLibrary* each : {&a, &b})
        EXPECT_THAT(TextsOf(*each->all(), Field::Title),
                    testing::UnorderedElementsAre("Draft, revised", "Other"));
    EXPECT_EQ(FilesByTitle(*a), FilesByTitle(*b));
    const std::vector<RecordId> restored = IdsOf(*a.all());
    const auto titles = TextsOf(*a.all(), Field::Title);
    const RecordId ofARestored = restored[titles[0] == "Draft, revised" ? 0 : 1];
    EXPECT_EQ(TextOf(ofARestored, Field::Year), "2019");
    EXPECT_EQ(GuidOf(*a, ofARestored), guid);
    EXPECT_EQ(GuidOf(*b, ofB), guid);
    EXPECT_EQ(OnlineStore(server.data()).count("reference"), 2);
    // Told once: a later edit elsewhere is an edit.
    b.change(ofB, {{Field::Year, L"2020"}});
    ASSERT_EQ(SyncWithAccount(*b).status, 0);
    const Quillmark::SyncOutcome later = SyncWithAccount(*a);
    EXPECT_EQ(later.received, 1);
    EXPECT_EQ(later.restored, 0);
}

} // namespace
