/*
 * Plays two computers against one loopback server: the fixture uploads the owner's library, and
 * the application under test signs in as the member and opens that library through the chooser.
 * Most tests first share, then launch, store the member's account and open. What the owner changes
 * later stays on the server until the member syncs, opens the library again or asks for its
 * status, so a test changes the server side first and then looks at the window. Counts and titles
 * are read after waitForSync, as opening and syncing go on in the background. The last tests need
 * no server: they check how an id becomes a path, and the chooser by itself.
 */
#include "desktop/editor/ReferenceEditor.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/sync/CAppController.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/SharedLibraryDialogController.h"
#include "desktop/sync/SyncAccount.h"
#include "desktop/sync/SyncStatusPage.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IPdfCollection.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/SharingOwner.h"
#include "support/sync/SyncElsewhere.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// The server's account list, the owner's invitation and the stored sign-in all use this one
// address; if they differed, the member could not sign in or would be offered no library.
constexpr const char* kMember = "member@example.invalid";
constexpr const char* kMemberPassword = "member secret";

// What heads the groups pane of a library's window.
QString BannerOf(const ILibraryWindow& library)
{
    // The button is known by its tool tip, because its text is the very thing to be checked. A
    // window without such a button gives an empty string, which fails the comparison with the
    // owner's name.
    for (const auto* button : library.window()->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == qLocalString("IDS_GROUPS_LABEL_BANNER"))
            return button->text();
    }
    return {};
}

QStringList RowsOf(const SharedLibraryDialogController& dialog)
{
    // The rows are read from top to bottom as the widget holds them, so the result shows the sort
    // order as well as the contents. The dialog must contain a tree widget.
    const auto* table = dialog.findChild<QTreeWidget*>();
    QStringList rows;
    for (int row = 0; row < table->topLevelItemCount(); ++row)
        rows << table->topLevelItem(row)->text(0);
    return rows;
}

// The owner's computer: the owner's library, synced with the owner's account, which shares it.
class OpenSharedLibraryTest : public ApplicationTest {
protected:
    OpenSharedLibraryTest()
    {
        // These two references are on the server before any test body runs. They are the 2 that
        // the tests count, and what the owner or the member adds later comes on top of them.
        owned.add({{Field::Title, L"Owned"}});
        owned.add({{Field::Title, L"Also owned"}});
        syncOwner();
    }
    // The copies that the test opened or made go with it, once the application has let go of them: a name
    // that another run of the test gives again would find its copy there.
    ~OpenSharedLibraryTest() override
    {
        (void)Quillmark::SyncHelper::StoreAccount(L"", L"");
        end();
        // LibraryPath gives a file inside a folder of its own for each id, so two steps up is the
        // folder that holds all copies. Any valid id leads there, whichever ids the test used.
        // Where no copy was made, remove_all finds nothing and that is no error.
        std::filesystem::remove_all(CAppController::LibraryPath(L"copy")
                                        .get_item(CPath::item_parent)
                                        .get_item(CPath::item_parent)
                                        .native());
    }

    // Puts the owner's present state on the server. A test that changes `owned` has to call this
    // again, or the member's side can't see the change.
    void syncOwner() { SyncElsewhere(owned); }
    void share(bool readOnly) { owner.invite(kMember, readOnly); }
    // Changes the permission on the server only, so an open window still shows the old one when
    // this returns. The tests invite with share() before they call it.
    void permit(bool readOnly) { owner.permit(readOnly); }

    // The member's computer, signed in, opens the library that the owner shares, from the chooser.
    ILibraryWindow& openShared()
    {
        // The handler is set before the command runs, because the dialog is answered while run()
        // is still under way. Set afterwards, it would come too late.
        OnNextDialog<SharedLibraryDialogController>([](SharedLibraryDialogController& chooser) {
            // Exactly one row: the owner's library is listed, and the member's own is not.
            EXPECT_THAT(RowsOf(chooser), ElementsAre(QString(LoopbackSyncServer::kUser)));
            EXPECT_THAT(KeyboardFaults(chooser), testing::IsEmpty());
            // The one library is chosen already.
            EXPECT_TRUE(chooser.findChild<QPushButton*>()->isEnabled()); // OK comes first.
            chooser.accept();
        });
        EXPECT_TRUE(run("file.openSharedLibrary"));
        // The front document is the opened one, whether its window is new or was open already.
        // ASSERT macros need a function that returns void, so a missing window is reported by
        // throwing, which ends the test as failed.
        ILibraryWindow* library = documents().frontDocument();
        if (!library)
            throw std::runtime_error("No shared library opened.");
        return *library;
    }
    static void waitForSync(ILibraryWindow& library)
    {
        auto& controller = *library.findChild<CSyncController*>();
        // qWaitFor keeps the event loop running, which the sync needs to get on, and gives up
        // after 60 seconds. A controller that is idle returns at once, so the sync must have been
        // started before this is called. A failure here leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSyncing(); }, 60000));
    }

    // Declared before `owner`, which is built on it: members are made in this order and destroyed
    // in reverse, so the server outlives its user. An account is written as name, colon, password.
    LoopbackSyncServer server{{.accounts = {QString(kMember) + ":" + kMemberPassword}}};
    SharingOwner owner{server};
    TestLibrary owned{"Owned"};
};

TEST_F(OpenSharedLibraryTest, AMemberOpensTheSharedLibraryReadOnlyUntilTheOwnerLetsThemWrite)
{
    share(true);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));

    // Opening a library shared for reading brings up an alert, so its answer is queued before the
    // chooser is opened.
    alerts.answer(L"OK");
    ILibraryWindow& library = openShared();
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::StartsWith(L"reader@example.invalid lets you only read")));
    const CPath copy = CAppController::LibraryPath(owner.libraryId());
    EXPECT_EQ(documents().pathOf(library), copy.canonical());
    EXPECT_EQ(library.displayName(), LoopbackSyncServer::kUser);
    // Its groups are the owner's, not the member's own library's.
    EXPECT_EQ(BannerOf(library), LoopbackSyncServer::kUser);
    waitForSync(library);
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 2);
    EXPECT_TRUE(library.IsReadOnly());
    // Sync stays available in a read-only library, because it is the way a later change of
    // permission gets here.
    EXPECT_TRUE(stateOf("tools.sync", library.window()).enabled);
    EXPECT_FALSE(stateOf("references.new", library.window()).enabled);
    const CommandState share = stateOf("file.shareLibrary", library.window());
    EXPECT_FALSE(share.enabled);
    EXPECT_TRUE(share.toolTip.value_or("").startsWith("Only its owner can share")) << "says why";
    // From here on `share` and `owner` name locals of this test and hide the fixture's method and
    // member. permit() is not affected, as it reaches the member from inside the fixture.
    std::string owner;
    ASSERT_EQ(GetDatabaseExtension()->GetDatabaseProperty(
                  *library.getUserDatabase(), OVServices::DatabaseProperty::SharedLibraryOwner, owner),
              Status::Ok);
    EXPECT_EQ(owner, LoopbackSyncServer::kUser);

    // Quick Edit follows each change of permission that a sync brings, without the reference being chosen
    // again: else the member would type into a library that can't take it.
    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
    const RecordId shown = IdsOf(*all).front();
    library.revealPane(Pane::QuickEdit);
    library.selectRecords(*ListOf({shown}));
    settle();
    // A cast to a reference throws when the controller is of another type, so the test fails here
    // instead of going on with a null pointer.
    auto& quickEdit = dynamic_cast<ReferenceEditor&>(
        *library.providers().find<IReferenceEditors>()->getQuickEditControllerForRecord(shown));
    // Looks the field up at each call, so the answer is right even if the editor replaced its
    // field during a sync.
    const auto titleIsReadOnly = [&] { return quickEdit.table().textOf(Field::Title)->isReadOnly(); };
    EXPECT_TRUE(titleIsReadOnly());
    // The library starts read only, so each of the three steps is a real change: writable, read
    // only, writable. That covers both directions, and a second grant after a withdrawal.
    for (const bool readOnly : {false, true, false}) {
        permit(readOnly);
        ASSERT_TRUE(run("tools.sync", library.window()));
        waitForSync(library);
        EXPECT_EQ(library.IsReadOnly(), readOnly);
        EXPECT_EQ(stateOf("references.new", library.window()).enabled, !readOnly);
        EXPECT_EQ(titleIsReadOnly(), readOnly);
    }
    // Chosen again while its window is open, it takes the permission that the listing gives.
    permit(true);
    // Equal addresses mean that the chooser brought the open window to the front and made no
    // second one. No Sync command is run between permit() and the checks.
    EXPECT_EQ(&openShared(), &library);
    EXPECT_TRUE(library.IsReadOnly());
    EXPECT_TRUE(titleIsReadOnly());
    permit(false);
    EXPECT_EQ(&openShared(), &library);
    EXPECT_FALSE(titleIsReadOnly());

    // Opened again, the copy is the same library, with nothing doubled; by its file too.
    ASSERT_TRUE(documents().closeDocument(library));
    ILibraryWindow& again = openShared();
    EXPECT_EQ(documents().pathOf(again), copy.canonical());
    waitForSync(again);
    EXPECT_EQ(again.getUserDatabase()->GetRecordCount(), 2);
    EXPECT_FALSE(again.IsReadOnly());
    ASSERT_TRUE(documents().closeDocument(again));
    // No chooser and no listing row are involved this way, yet the window must still carry the
    // owner's name.
    ILibraryWindow* byFile = documents().openDocumentWithContentsOfFile(copy);
    ASSERT_NE(byFile, nullptr);
    EXPECT_EQ(byFile->displayName(), LoopbackSyncServer::kUser);
    waitForSync(*byFile);
}

// As the copy of a library whose owner no longer shares it with the account.
TEST_F(OpenSharedLibraryTest, TheCopyOfALibraryThatIsNotSharedWithTheAccountDoesNotOpen)
{
    share(false);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));
    const CPath stranger = CAppController::LibraryPath(L"not-shared");
    // LibraryPath only names a place. The folder is made here so that a database can be created at
    // a path whose id the server never shared with this account.
    std::filesystem::create_directories(stranger.get_item(CPath::item_parent).native());
    {
        // The block closes and releases the database before the application is asked to open the
        // same file.
        CBasePtr<OVServices::IDatabase> database;
        ASSERT_EQ(GetDatabaseService()->CreateDatabase(stranger.utf8(), database), Status::Ok);
        ASSERT_EQ(database->Close(), Status::Ok);
    }
    alerts.answer(L"OK");
    EXPECT_EQ(documents().openDocumentWithContentsOfFile(stranger), nullptr);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"You don't have access to this shared library."));
    EXPECT_EQ(documents().documentForFileName(stranger), nullptr);
}

TEST_F(OpenSharedLibraryTest, ChangesThatTheOwnerNoLongerAllowsGoOnlyWhenTheMemberAgrees)
{
    share(false);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));
    ILibraryWindow& library = openShared();
    waitForSync(library);
    ASSERT_FALSE(library.IsReadOnly());
    CBasePtr<OVServices::IRecordList> added;
    // Added while the copy is still writable, and the permission is withdrawn before the next Sync
    // command. That leaves one local change which the server will refuse.
    ASSERT_EQ(library.getUserDatabase()->ImportRecords(
                  RecordXmlDocument(MakeRecord({{Field::Title, L"Added by the member"}})), nullptr, added),
              Status::Ok);
    permit(true);

    // Answers are used in the order they are queued: "No" goes to the question whether to drop the
    // refused changes, "OK" to the message that follows.
    alerts.answer(L"No");
    alerts.answer(L"OK"); // The refusal itself, which the member kept.
    ASSERT_TRUE(run("tools.sync", library.window()));
    waitForSync(library);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"The online library didn't take"),
                                                testing::HasSubstr(L"read only")));
    // The owner's two references and the member's unsent one: 2 + 1 = 3. The library turns read
    // only even though the change is kept.
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 3);
    EXPECT_TRUE(library.IsReadOnly());

    // The same change is refused again, so the question returns. After "Yes" no second alert
    // follows, the count drops from 3 to 2 and nothing is left to send.
    alerts.answer(L"Yes");
    ASSERT_TRUE(run("tools.sync", library.window()));
    waitForSync(library);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"The online library didn't take")));
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 2);
    EXPECT_EQ(library.findChild<CSyncController*>()->countLocalChanges(), 0);
}

// The account signed in, what the sync then meets is told at each sync that meets it, as the Sync command
// asked for it: only a refused sign-in is told once.
TEST_F(OpenSharedLibraryTest, ALibraryNoLongerSharedSaysSoAtEachSync)
{
    share(false);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));
    ILibraryWindow& library = openShared();
    waitForSync(library);
    owner.revoke();
    // The second round is the point of the test: an alert shown only once would leave its list of
    // texts empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        alerts.answer(L"OK");
        ASSERT_TRUE(run("tools.sync", library.window()));
        waitForSync(library);
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"That library is not shared with you.")) << attempt;
        // The preference holds the server's error code, while the alert shows a sentence for the
        // reader. Losing access doesn't empty the copy, as the count below shows.
        EXPECT_EQ(Common::Preferences::strSyncLastError.value(), L"Server.SyncException.accessDenied");
    }
    EXPECT_EQ(library.getUserDatabase()->GetRecordCount(), 2);
}

// The copy as an earlier release left it: opened again, from the chooser or by its file, it is converted
// where it is, keeps its references once and its files, and its syncs go on.
TEST_F(OpenSharedLibraryTest, ACopyThatAnEarlierReleaseMadeIsConvertedWhereItIsAndSyncsOn)
{
    // The fixture's own sync came before this attachment, so the owner syncs once more; otherwise
    // the member would get the reference without its file.
    owned.attach(IdsOf(*owned.all()).front(), owned.folder().write("paper.pdf", "%PDF-1.4 owned"));
    syncOwner();
    share(false);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));
    const CPath copy = CAppController::LibraryPath(owner.libraryId());
    const auto titlesIn = [](ILibraryWindow& library) {
        CBasePtr<OVServices::IRecordList> all;
        EXPECT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
        std::vector<std::string> titles = TextsOf(*all, Field::Title);
        // Sorted, because the order of records in the database doesn't matter here. Duplicates are
        // kept, so a reference doubled by the conversion would show as an extra title.
        std::ranges::sort(titles);
        return titles;
    };
    const auto openOlder = [&](const std::function<ILibraryWindow*()>& open) -> ILibraryWindow& {
        // Rewrites the file on disk, so no window may have the copy open at this point. Each
        // caller closes its document first.
        MakeFirstVersion(copy);
        ILibraryWindow* library = open();
        if (!library)
            throw std::runtime_error("The copy did not open.");
        EXPECT_EQ(documents().pathOf(*library), copy.canonical());
        waitForSync(*library);
        EXPECT_TRUE(alerts.takeTexts().empty());
        return *library;
    };

    ILibraryWindow& first = openShared();
    waitForSync(first);
    ASSERT_TRUE(documents().closeDocument(first));
    // Added while the member's copy is closed. The title can reach the copy only by a sync after
    // the conversion, which proves that syncing goes on.
    owned.add({{Field::Title, L"Added later"}});
    syncOwner();
    ILibraryWindow& chosen = openOlder([&] { return &openShared(); });
    EXPECT_THAT(titlesIn(chosen), ElementsAre("Added later", "Also owned", "Owned"));
    // The conversion itself must not count as editing, or the member's next sync would send the
    // converted references back to the server.
    EXPECT_EQ(chosen.findChild<CSyncController*>()->countLocalChanges(), 0);
    CBasePtr<Quillmark::IPdfCollection> files;
    ASSERT_EQ(GetDatabaseExtension()->GetPdfCollection(*chosen.getUserDatabase(), files), Status::Ok);
    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(chosen.getUserDatabase()->GetAllRecords(all), Status::Ok);
    std::vector<std::string> contents;
    // Only one of the three references has a file, so one entry is expected. Comparing what the
    // file contains shows that the link still leads to the real file after the conversion.
    for (const std::string& field : TextsOf(*all, Field::FileAttachments))
        for (const auto& link : files->GetLinks(field))
            contents.push_back(ContentsOf(link.path));
    EXPECT_THAT(contents, ElementsAre("%PDF-1.4 owned"));
    ASSERT_TRUE(documents().closeDocument(chosen));

    ILibraryWindow& byFile = openOlder([&] { return documents().openDocumentWithContentsOfFile(copy); });
    EXPECT_THAT(titlesIn(byFile), ElementsAre("Added later", "Also owned", "Owned"));
    EXPECT_EQ(byFile.displayName(), LoopbackSyncServer::kUser);
    ASSERT_TRUE(documents().closeDocument(byFile));
    // Listed after the last close and with hidden entries, so that a temporary file or a backup
    // left by the conversion would be found too.
    const QStringList left = QDir(copy.get_item(CPath::item_parent).qstring())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString name = QString::fromStdWString(copy.stem());
    EXPECT_THAT(left, testing::UnorderedElementsAre(name + ".qmtl", name + ".Data"));
}

TEST_F(OpenSharedLibraryTest, TheStatusOfASharedLibraryIsThatOfTheOwnersOnlineLibrary)
{
    share(true);
    launch();
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(Common::UTF8ToWide(kMember),
                                                    Common::UTF8ToWide(kMemberPassword)));
    alerts.answer(L"OK");
    ILibraryWindow& library = openShared();
    alerts.takeTexts();
    waitForSync(library);

    using Item = SyncStatusItem;
    for (const bool readOnly : {true, false}) {
        // No sync is run after this, and still the status must show the new permission, so it has
        // to come from the server and not from what the copy remembers.
        permit(readOnly);
        SyncStatusInfo info;
        ASSERT_TRUE(PopulateStatusSettings(*library.findChild<CSyncController*>(), info));
        EXPECT_EQ(info[Item::ServerReferences], L"2");
        EXPECT_EQ(info[Item::LocalReferences], L"2");
        EXPECT_EQ(info[Item::Status], Common::wLocalString("IDS_SYNC_STATUS_IN_SYNC"));
        EXPECT_EQ(info[Item::Account], Common::UTF8ToWide(LoopbackSyncServer::kUser));
        EXPECT_EQ(info[Item::Permission], Common::wLocalString(readOnly ? "IDS_READ" : "IDS_READWRITE"));
    }
    // The owner's change is the shared library's, not one of the member's own account.
    owned.add({{Field::Title, L"Added by the owner"}});
    syncOwner();
    SyncStatusInfo info;
    ASSERT_TRUE(PopulateStatusSettings(*library.findChild<CSyncController*>(), info));
    // The server now has 3 references and the unsynced copy still 2, which is why the status
    // speaks of changes on the web.
    EXPECT_EQ(info[Item::ServerReferences], L"3");
    EXPECT_EQ(info[Item::Status], Common::wLocalString("IDS_SYNC_STATUS_WEB_CHANGES"));
}

TEST_F(OpenSharedLibraryTest, ALibraryIdIsOneNameInTheUsersDataFolder)
{
    const CPath plain = CAppController::LibraryPath(L"u-12_ab");
    EXPECT_EQ(plain.copy_unicode_item(CPath::item_name), L"u-12_ab.qmtl");
    // Ids that would climb out of the folder, add a level, be hidden, break a line or use letters
    // outside ASCII. Each must still give one plain folder name.
    for (const std::wstring id :
         {L"../../outside", L"..", L"a/b", L".hidden", L"line\nbreak", L"\u00e9t\u00e9"}) {
        const CPath path = CAppController::LibraryPath(id);
        const std::wstring folder = path.get_item(CPath::item_parent).copy_unicode_item(CPath::item_name);
        EXPECT_EQ(folder.find_first_of(L"/.\n"), std::wstring::npos) << Common::ToUTF8(id);
        // Two steps up must be the same folder as for a plain id. With "../../outside" taken
        // literally, the path would end somewhere else.
        EXPECT_EQ(path.get_item(CPath::item_parent).get_item(CPath::item_parent),
                  plain.get_item(CPath::item_parent).get_item(CPath::item_parent));
    }
    // Merely replacing the slash by an underscore would give both ids the same path, and two
    // libraries would share one copy.
    EXPECT_NE(CAppController::LibraryPath(L"a/b"), CAppController::LibraryPath(L"a_b"));
    EXPECT_TRUE(CAppController::LibraryPath(L"").empty());
    EXPECT_TRUE(CAppController::LibraryPath(std::wstring(300, L'x')).empty());
}

TEST_F(OpenSharedLibraryTest, TheChooserOffersTheFirstLibraryAndKeepsTheOneChosenThroughASort)
{
    launch();
    SharedLibraryDialogController chooser({{.owner = L"b@x"}, {.owner = L"B@x"}, {.owner = L"a@x"}});
    auto* list = chooser.findChild<QTreeWidget*>();
    // Gives "none" unless exactly one row is selected, so a lost or a doubled selection both fail
    // the comparison.
    const auto chosen = [&] {
        const auto selected = list->selectedItems();
        return selected.size() == 1 ? selected.front()->text(0).toStdString() : std::string("none");
    };
    EXPECT_EQ(chosen(), "b@x");
    list->setCurrentItem(list->topLevelItem(2));
    // Emitting the header's signal stands in for a click on the column. The sort moves a@x from
    // row 2 to row 1, so a choice remembered by row number would land on b@x.
    emit list->header()->sectionClicked(0);
    EXPECT_THAT(RowsOf(chooser), ElementsAre("B@x", "a@x", "b@x"));
    EXPECT_EQ(chosen(), "a@x");
    // The timer fires only once showDialog() runs its event loop, so the key reaches a dialog that
    // is already open. Without it the call would wait for a user.
    QTimer::singleShot(0, &chooser, [&] { QTest::keyClick(list, Qt::Key_Return); });
    const auto opened = chooser.showDialog();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->owner, L"a@x");
}

TEST_F(OpenSharedLibraryTest, TheChooserSortsByCodePointsAndCancelOpensNothing)
{
    launch();
    SharedLibraryDialogController chooser({{.owner = L"b@x"}, {.owner = L"B@x"}, {.owner = L"a@x"}});
    EXPECT_THAT(RowsOf(chooser), ElementsAre("b@x", "B@x", "a@x"));
    auto* header = chooser.findChild<QTreeWidget*>()->header();
    emit header->sectionClicked(0);
    // Compared by code point, B is 66, a is 97 and b is 98, so the capital comes first. A sort
    // that ignored case would put a@x at the top. The second click reverses the order.
    EXPECT_THAT(RowsOf(chooser), ElementsAre("B@x", "a@x", "b@x"));
    emit header->sectionClicked(0);
    EXPECT_THAT(RowsOf(chooser), ElementsAre("b@x", "a@x", "B@x"));
    // Starts as true, so the check below also fails if the timer's function never ran.
    bool enabledMeanwhile = true;
    QTimer::singleShot(0, &chooser, [&] {
        enabledMeanwhile = stateOf("file.openSharedLibrary").enabled;
        chooser.reject();
    });
    EXPECT_FALSE(chooser.showDialog());
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(stateOf("file.openSharedLibrary").enabled);
}

} // namespace
