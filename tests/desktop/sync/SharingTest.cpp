/*
 * These tests drive library and group sharing through the application's own commands, against a
 * sync server that runs for the length of a test. A test brings a library to a synced state,
 * queues the work for the next share dialog and the answers to coming alerts, and then runs a menu
 * command. What the dialog showed is checked while it is open, what the user was told is checked
 * once the command returns. The order matters: a dialog handler or an answer has to be in place
 * before the command that needs it. Two tests at the end need no application and check plain text
 * functions.
 */
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/sync/ActivityDisplay.h"
#include "desktop/sync/ActivityPopover.h"
#include "desktop/sync/CSharedGroupSet.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ShareLibraryController.h"
#include "desktop/sync/SharingController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "support/ApplicationFont.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <optional>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const std::wstring kOwner = L"reader@example.invalid";
const std::wstring kFriend = L"friend@example.invalid";
// Kept narrow because the server's account list and the friend's sign-in take it in that form; it
// is widened where the friend becomes the stored account.
constexpr const char* kFriendPassword = "other secret";

// Works the share dialog as it shows, then closes it.
void OnShareDialog(std::function<void(ShareLibraryController&)> work)
{
    // A failed ASSERT inside the work returns from the work alone, so the reject still runs and
    // the command that opened the dialog is not left waiting.
    OnNextDialog<ShareLibraryController>([work = std::move(work)](ShareLibraryController& dialog) {
        work(dialog);
        dialog.reject();
    });
}

// Each row as the dialog shows it: the person, the status, the permission.
std::vector<std::vector<QString>> RowsOf(const ShareLibraryController& dialog)
{
    // Found by type and without a name, so this relies on the table of people being the first
    // table in the dialog.
    const auto* table = dialog.findChild<QTableWidget*>();
    std::vector<std::vector<QString>> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The reference is used within this pass alone, since the next emplace_back may move the
        // rows.
        std::vector<QString>& shown = rows.emplace_back();
        shown.push_back(table->item(row, ShareLibraryController::kPerson)->text());
        // The dialog for a group hides the status column, so a row then has two entries, such as
        // the address and "Read Only", where a library's row has three.
        if (!table->isColumnHidden(ShareLibraryController::kStatus))
            shown.push_back(table->item(row, ShareLibraryController::kStatus)->text());
        // An "&" of the text is doubled, so as not to mark an access key.
        shown.push_back(
            qobject_cast<QPushButton*>(table->cellWidget(row, ShareLibraryController::kPermission))
                ->text()
                .replace("&&", "&"));
    }
    return rows;
}

// Finds the entry by the data of its action and not by its text or place, so it keeps working when
// the menu is reordered or reworded. It returns nothing because ASSERT and FAIL need a void
// function; after a failure here the caller carries on.
void Choose(ShareLibraryController& dialog, int row, ShareLibraryController::RowItem item)
{
    for (QAction* action : dialog.rowMenu(row)->actions())
        if (action->data().toInt() == item) {
            // Checked first so that a test can't choose what the menu would not let a user choose.
            ASSERT_TRUE(action->isEnabled());
            return action->trigger();
        }
    FAIL() << "no item " << item;
}

// Types the addresses, separated by commas, and presses the button as a user would. A test that
// wants to send whatever the state of the button calls onInvite itself.
void Invite(ShareLibraryController& dialog, const std::wstring& addresses)
{
    dialog.findChild<QLineEdit*>("addresses")->setText(QString::fromStdWString(addresses));
    // The first button is a mere starting value. The permission buttons in the rows are push
    // buttons of the dialog too, so the right one is picked by its label.
    auto* invite = dialog.findChild<QPushButton*>();
    for (auto* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "&Invite")
            invite = button;
    ASSERT_TRUE(invite->isEnabled());
    // As the default button it also answers to Enter in the address field.
    ASSERT_TRUE(invite->isDefault());
    invite->click();
}

void ClickHeader(QHeaderView& header, int section)
{
    // The point is relative to the viewport and lies in the middle of the section: one that starts
    // at 100 and is 80 wide is clicked at x = 140. The middle keeps clear of the section's edges,
    // where a press would begin a resize.
    QTest::mouseClick(
        header.viewport(), Qt::LeftButton, {},
        {header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2});
}

// The first line of the popover that says `part`; none when none does.
QTreeWidgetItem* LineOf(const ActivityPopover& shown, const QString& part)
{
    // Compares the first column, minding case, and stops at the first match. The part has to be
    // specific enough that no earlier line of the feed contains it.
    for (int row = 0; row < shown.list().topLevelItemCount(); ++row)
        if (shown.list().topLevelItem(row)->text(0).contains(part))
            return shown.list().topLevelItem(row);
    return nullptr;
}

// The invited account takes up what is shared with it, as its owner's computer would by listing it.
void FriendListsTheSharedLibraries()
{
    // One details object serves both requests below: it carries the friend's sign-in and the place
    // for the answer.
    const CBasePtr<Transfer::ITransferDetails> details = Quillmark::SyncHelper::init_settings();
    details->SetInfo(Transfer::kUser, kFriend.c_str());
    details->SetInfo(Transfer::akPassword, kFriendPassword);
    QMWebSync::SharedItemMap libraries;
    // The details hold the bare address of the local map, and the listing fills it through that
    // pointer. The map therefore has to stay alive until the last call that uses the details.
    details->SetInfo(Transfer::kSharedLibraryMap, static_cast<const void*>(&libraries));
    CSyncSoapServer server;
    QMWebSync::Authenticate(server, details);
    QMWebSync::ListSharedLibraries(server, details);
    // Has to be fatal, since the next line reads the first entry. It ends this helper alone, not
    // the test that called it.
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries.begin()->second.owner, kOwner);
}

class SharingTest : public ApplicationTest {
protected:
    // The body runs after the members are built, so the server exists before the account is
    // stored. EXPECT is used because a fatal assertion can't be used in a constructor.
    SharingTest() { EXPECT_TRUE(Quillmark::SyncHelper::StoreAccount(kOwner, L"correct horse")); }
    // The body runs before the members are destroyed, so the account is replaced while the server
    // still exists. This also undoes the switch to the friend that one test makes.
    ~SharingTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    // A synced library of two references, open in its window.
    ILibraryWindow& launchSynced()
    {
        const std::vector<QMRecord> records{MakeRecord({{Field::Title, L"One"}}),
                                            MakeRecord({{Field::Title, L"Two"}})};
        // The records go in before the application opens the library, so they are part of its
        // first sync.
        library.addAll(records);
        // Closed here so that the application opens the file itself, with no second user of it.
        library.close();
        launch({library.path()});
        ILibraryWindow& window = *documents().frontDocument();
        // Queued ahead of the sync because the question comes up while that runs.
        alerts.answer(L"No"); // No backup.
        sync(window);
        return window;
    }

    // Syncs and waits for the end, then empties the recorded alerts, so that a later takeTexts
    // sees what came after the sync and nothing older. It is void for the sake of ASSERT; a
    // failure returns before the alerts are emptied.
    void sync(ILibraryWindow& window)
    {
        ASSERT_TRUE(run("tools.sync", window.window()));
        auto& controller = *window.findChild<CSyncController*>();
        // The wait keeps handling events between its checks, and gives up after 120000 ms, which
        // is two minutes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSyncing(); }, 120000));
        alerts.takeTexts();
    }

    // Declared before the library and so destroyed after it. The account list takes entries of the
    // form address, colon, password; the friend is added here so that a second person can sign in.
    LoopbackSyncServer server{{.accounts = {QString::fromStdWString(kFriend) + ":" + kFriendPassword}}};
    TestLibrary library{"Team"};
};

// The library is opened without launchSynced, because the point is that the share command itself
// makes it a synced one.
TEST_F(SharingTest, ALibraryNotYetSyncedIsBoundToTheAccountAsItIsShared)
{
    library.close();
    launch({library.path()});
    ILibraryWindow& window = *documents().frontDocument();
    const auto& controller = *window.findChild<CSyncController*>();
    ASSERT_FALSE(controller.isSyncLibrary());
    // Set from within the dialog, so it tells apart a dialog that opened from a command that
    // merely returned.
    bool asked = false;
    OnShareDialog([&asked](ShareLibraryController&) { asked = true; });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(controller.isSyncLibrary());
    // Whatever was told on the way is dropped unchecked.
    alerts.takeTexts();
    EXPECT_FALSE(stateOf("file.activityFeed", window.window()).enabled) << "with nothing in its feed yet";
}

// The dialog is opened twice, with the friend's own listing in between, because the change from
// "Pending" to "Member" comes from the friend's side.
TEST_F(SharingTest, TheOwnerInvitesSomeoneWhoJoinsThenChangesTheirPermissionAndRevokesThem)
{
    ILibraryWindow& window = launchSynced();
    OnShareDialog([](ShareLibraryController& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Share Library");
        EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty());
        EXPECT_TRUE(RowsOf(dialog).empty());
        EXPECT_FALSE(dialog.findChild<QTableWidget*>()->horizontalHeader()->isSortIndicatorShown())
            << "the service's order is no column's";
        EXPECT_EQ(dialog.findChild<QLabel*>("status")->text(), "Seats taken: 0 of the library's 25.");
        Invite(dialog, kFriend);
        EXPECT_THAT(RowsOf(dialog),
                    ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Pending", "Read Only")));
        // A pending invitation already takes a seat: the count goes from 0 to 1 before the friend
        // has joined.
        EXPECT_EQ(dialog.findChild<QLabel*>("status")->text(), "Seats taken: 1 of the library's 25.");
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("addresses")->text().isEmpty());
    });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));

    // Listing the libraries under the friend's account is what makes the friend a member, as the
    // second dialog then shows.
    FriendListsTheSharedLibraries();
    OnShareDialog([](ShareLibraryController& dialog) {
        // Fatal, because the steps below address row 0 and need it to exist.
        ASSERT_THAT(RowsOf(dialog),
                    ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Member", "Read Only")));
        // A member needs no invitation.
        EXPECT_FALSE(dialog.rowMenu(0)->actions()[1]->isEnabled());
        // The menu text keeps its doubled "&", which RowsOf undoes for the permission button,
        // hence "Read && Write" here and "Read & Write" below.
        EXPECT_EQ(dialog.rowMenu(0)->actions()[3]->text(), "Read && Write");
        Choose(dialog, 0, ShareLibraryController::kReadWrite);
        EXPECT_THAT(RowsOf(dialog),
                    ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Member", "Read & Write")));

        // Open invitations come first by status, read and write first by permission; the list comes back
        // in the service's order after an invitation.
        Invite(dialog, L"zed@example.invalid");
        QHeaderView* header = dialog.findChild<QTableWidget*>()->horizontalHeader();
        // Setting the indicator from code sorts as well. The pending zed comes ahead of the
        // friend, who is a member.
        header->setSortIndicator(ShareLibraryController::kStatus, Qt::AscendingOrder);
        EXPECT_EQ(RowsOf(dialog).front().front(), "zed@example.invalid");
        // The friend was given read and write above, while zed has the permission of a new
        // invitation, so the order turns round.
        header->setSortIndicator(ShareLibraryController::kPermission, Qt::AscendingOrder);
        EXPECT_EQ(RowsOf(dialog).front().front(), QString::fromStdWString(kFriend));
        // Descending by address puts "zed" before "friend".
        header->setSortIndicator(ShareLibraryController::kPerson, Qt::DescendingOrder);
        EXPECT_EQ(RowsOf(dialog).front().front(), "zed@example.invalid");
        EXPECT_TRUE(header->isSortIndicatorShown());
        // In capitals, to show that the search ignores case; one of the two people matches.
        dialog.findChild<QLineEdit*>("search")->setText("FRIEND");
        EXPECT_THAT(RowsOf(dialog), testing::SizeIs(1));
        dialog.findChild<QLineEdit*>("search")->clear();
        // The search lists them as the service does, and the header no longer claims the sort.
        EXPECT_FALSE(header->isSortIndicatorShown());

        // A click sorts by its column, first ascending, then the other way.
        ClickHeader(*header, ShareLibraryController::kPerson);
        // The last sort by person was descending, yet the first click after the indicator was
        // withdrawn starts at ascending.
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), ShareLibraryController::kPerson);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        EXPECT_EQ(RowsOf(dialog).front().front(), QString::fromStdWString(kFriend));
        ClickHeader(*header, ShareLibraryController::kPerson);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_EQ(RowsOf(dialog).front().front(), "zed@example.invalid");

        // Row 0 is zed after the descending click, so it is zed who is revoked and the friend who
        // stays, with the changed permission.
        Choose(dialog, 0, ShareLibraryController::kRevoke);
        EXPECT_THAT(RowsOf(dialog),
                    ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Member", "Read & Write")));
        EXPECT_FALSE(header->isSortIndicatorShown()) << "the list is reloaded in the service's order";
    });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));
    // None of the steps, the revocation included, may raise an alert.
    EXPECT_TRUE(alerts.takeTexts().empty());
}

// Its room follows the font: at a large one the list of people still shows five rows and the addresses
// field its example whole, where the dialog kept its pixels and squeezed both.
TEST_F(SharingTest, TheDialogGrowsWithTheFont)
{
    ILibraryWindow& window = launchSynced();
    // Lives outside the loop, so the font set in the second pass is still in force while that
    // pass's dialog is open.
    std::optional<ApplicationFont> font;
    // Zero stands for the font as it is, so the first pass checks the usual size and the second a
    // font of 22 pixels.
    for (const int pixels : {0, 22}) {
        if (pixels)
            font.emplace(pixels);
        OnShareDialog([pixels](ShareLibraryController& dialog) {
            const auto* table = dialog.findChild<QTableWidget*>();
            // Measured in the table's own row height, which makes the bound grow with the font:
            // rows of 30 need a viewport of at least 150.
            EXPECT_GE(table->viewport()->height(), 5 * table->verticalHeader()->defaultSectionSize())
                << pixels;
            const auto* addresses = dialog.findChild<QLineEdit*>("addresses");
            EXPECT_GT(addresses->width(),
                      addresses->fontMetrics().horizontalAdvance(addresses->placeholderText()))
                << pixels;
            // The frame, title bar included, has to stay within the usable part of the screen, so
            // the growth has a limit.
            EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry())) << pixels;
        });
        ASSERT_TRUE(run("file.shareLibrary", window.window()));
    }
}

TEST_F(SharingTest, AnInvitationIsSentAgainAndAnEmptyOneIsRefused)
{
    ILibraryWindow& window = launchSynced();
    // One answer is for the notice that the invitation went out again, the other for the refusal
    // of the empty one.
    alerts.answer(L"OK");
    alerts.answer(L"OK");
    OnShareDialog([](ShareLibraryController& dialog) {
        // One text with a comma makes two invitations and so two rows.
        Invite(dialog, L"one@example.invalid, two@example.invalid");
        ASSERT_EQ(RowsOf(dialog).size(), 2u);
        Choose(dialog, 1, ShareLibraryController::kInviteAgain);
        // A comma between blanks leaves no address once the text is split. The slot is called
        // directly, so this step doesn't depend on whether the button is enabled.
        dialog.findChild<QLineEdit*>("addresses")->setText(" , ");
        dialog.onInvite();
        EXPECT_EQ(RowsOf(dialog).size(), 2u);
    });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"The invitation has been sent again.", HasSubstr(L"Nobody to invite")));
}

TEST_F(SharingTest, PeopleThatCannotBeListedShowNoDialogButWhy)
{
    ILibraryWindow& window = launchSynced();
    // Stopped after the first sync: the library is already bound to the account, and the list of
    // people is what fails.
    server.stop();
    alerts.answer(L"OK");
    bool shown = false;
    // No dialog is expected, so a handler that may go unused is installed. Should one open after
    // all, it is noted and closed, and the command still returns.
    const OnEachDialog<ShareLibraryController> dialogs([&](ShareLibraryController& dialog) {
        shown = true;
        dialog.reject();
    });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));
    EXPECT_FALSE(shown);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not connect to the online sync service")));
}

TEST_F(SharingTest, AChangeTheServiceDidNotMakeLeavesTheDialogAsItWas)
{
    ILibraryWindow& window = launchSynced();
    // One answer for each of the three failures provoked below: the bad address, the mail that
    // can't be delivered and the stopped server.
    for (int told = 0; told < 3; ++told)
        alerts.answer(L"OK");
    OnShareDialog([this](ShareLibraryController& dialog) {
        // The service refuses what is no address; what was typed stays for mending.
        Invite(dialog, L"nobody");
        // Nobody was added, and the typed text is still in its field, unlike after an invitation
        // that was made.
        EXPECT_TRUE(RowsOf(dialog).empty());
        EXPECT_EQ(dialog.findChild<QLineEdit*>("addresses")->text(), "nobody");
        Invite(dialog, kFriend);
        ASSERT_EQ(RowsOf(dialog).size(), 1u);
        // An invitation that the service made but could not mail is there, and the owner is told.
        Invite(dialog, L"ann@undeliverable.invalid");
        ASSERT_EQ(RowsOf(dialog).size(), 2u);
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("addresses")->text().isEmpty());

        // Stopped while the dialog is open, so that the change of permission is the request that
        // fails.
        server.stop();
        Choose(dialog, 0, ShareLibraryController::kReadWrite);
        EXPECT_THAT(RowsOf(dialog).front(),
                    ElementsAre(QString::fromStdWString(kFriend), "Pending", "Read Only"));
        // The permission that the row's menu marks is still the person's.
        std::map<int, std::pair<bool, bool>> marks; // Checked, enabled.
        for (const QAction* action : dialog.rowMenu(0)->actions())
            marks[action->data().toInt()] = {action->isChecked(), action->isEnabled()};
        // The pairs read as checked and enabled. Read and write is still on offer, while read only
        // is marked as the present permission and can't be chosen again.
        EXPECT_EQ(marks[ShareLibraryController::kReadWrite], std::pair(false, true));
        EXPECT_EQ(marks[ShareLibraryController::kReadOnly], std::pair(true, false));
    });
    ASSERT_TRUE(run("file.shareLibrary", window.window()));
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(L"\"nobody\" is not an e-mail address.",
                    HasSubstr(L"ann@undeliverable.invalid is made, but it could not be sent by e-mail"),
                    HasSubstr(L"could not connect to the online sync service")));
}

TEST_F(SharingTest, AGroupIsSharedInADialogTitledWithItsName)
{
    ILibraryWindow& window = launchSynced();
    auto* groups = window.providers().find<ILibraryGroups>();
    // Null in place of a list of references makes an empty group; the id that comes back is needed
    // to select the group later.
    const std::string id = groups->postGroup(L"Methods", nullptr);
    ASSERT_FALSE(id.empty());
    // Not in the online library yet: there is nothing to share, and a sync takes it there.
    alerts.answer(L"OK");
    ASSERT_TRUE(run("groups.share", window.window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Please wait for sync to complete and try again.\r\rThis "
                                                L"group cannot be shared at this time."));
    auto& controller = *window.findChild<CSyncController*>();
    // The refused command has started a sync by itself, which is why the test waits for one that
    // it never asked for.
    ASSERT_TRUE(controller.isSyncing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSyncing(); }, 120000));
    alerts.takeTexts();

    // The command takes no group as an argument but works on the selected one, so the group is
    // selected explicitly before it is shared.
    ASSERT_TRUE(groups->selectGroup(id));
    OnShareDialog([](ShareLibraryController& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Sharing Group Methods");
        // Asks whether the label would show along with the dialog, so the answer doesn't depend on
        // the dialog being on screen.
        EXPECT_FALSE(dialog.findChild<QLabel*>("status")->isVisibleTo(&dialog));
        Invite(dialog, kFriend);
        // A group's people have no status.
        EXPECT_THAT(RowsOf(dialog), ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Read Only")));
        Choose(dialog, 0, ShareLibraryController::kReadWrite);
        EXPECT_THAT(RowsOf(dialog),
                    ElementsAre(ElementsAre(QString::fromStdWString(kFriend), "Read & Write")));
        // Asked again, they keep their permission and stand once in the list.
        Choose(dialog, 0, ShareLibraryController::kInviteAgain);
        // Reloads from the service, so that the next checks judge what is stored there and not
        // what the dialog remembered.
        ASSERT_TRUE(dialog.retrieveUserList());
        EXPECT_THAT(dialog.shownPeople(), testing::SizeIs(1));
        EXPECT_FALSE(dialog.shownPeople().front().readOnly);
        Choose(dialog, 0, ShareLibraryController::kRevoke);
        EXPECT_TRUE(RowsOf(dialog).empty());
    });
    // Meant for the notice about the repeated invitation, which appears while the dialog's work
    // runs inside the command below.
    alerts.answer(L"OK");
    ASSERT_TRUE(run("groups.share", window.window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The invitation has been sent again."));
}

TEST_F(SharingTest, AGroupSharedWithTheAccountHasARowThatOpensItOnlineAndStaysWhileOffline)
{
    // The owner makes a group online and shares it with the friend.
    const CBasePtr<Transfer::ITransferDetails> owner = Quillmark::SyncHelper::init_settings();
    // Signs in with the stored account, which at this point is still the owner that the fixture
    // stored.
    Quillmark::SyncHelper::sign_in(owner);
    owner->SetInfo(Transfer::kGroupName, L"Methods");
    {
        CSyncSoapServer server;
        QMWebSync::CreateGroup(server, owner);
    }
    std::wstring guid;
    // The creation leaves the new group's identifier in the same details. It is handed back below
    // under another key, as the group to share.
    owner->GetInfo(Transfer::kGUID, guid);
    std::vector<std::wstring> sharees{kFriend};
    owner->SetInfo(Transfer::kGroupID, guid.c_str());
    // Passed as a bare address, so the vector has to outlive the share_group call.
    owner->SetInfo(Transfer::kInviteList, static_cast<const void*>(&sharees));
    owner->SetInfo(Transfer::kReadOnly, 1L);
    Quillmark::SyncHelper::share_group(owner);

    // Has to come before the launch, so that the application syncs as the friend and receives the
    // group as one shared by somebody else.
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(kFriend, QString(kFriendPassword).toStdWString()));
    ILibraryWindow& window = launchSynced();
    const auto rows = [&window] {
        const CSharedGroupSet* set = window.findChild<SharingController*>()->sharedGroups();
        std::vector<std::wstring> names;
        for (const std::string& id : set->items())
            names.push_back(set->describe(id).name);
        return names;
    };
    ASSERT_THAT(rows(), ElementsAre(kOwner + L", Methods"));

    const std::string id = window.findChild<SharingController*>()->sharedGroups()->items().front();
    // Selecting such a row returns false because it opens a web page and doesn't become the
    // current group.
    EXPECT_FALSE(window.providers().find<ILibraryGroups>()->selectGroup(id));
    const auto opened = launches.takeLaunches();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_THAT(opened.front(), HasSubstr("/viewsharedgroup?partnerApp=Quillmark&token="));
    // The address ends in the identifier received at creation, which shows that the page is that
    // of the right group.
    EXPECT_THAT(opened.front(), testing::EndsWith("&guid=" + Common::ToUTF8(guid)));
    // Where nothing opens it, the address is told without the sign-in it carries.
    launches.refuse();
    alerts.answer(L"OK");
    EXPECT_FALSE(window.providers().find<ILibraryGroups>()->selectGroup(id));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::AllOf(HasSubstr(L"/viewsharedgroup"),
                                                               testing::Not(HasSubstr(L"token")))));

    // Reopened without the server, the library shows the groups of the last list.
    ASSERT_TRUE(documents().closeDocument(window));
    // Stopped before the library is opened again, so the list can't come from the service.
    server.stop();
    launch({library.path()});
    // The earlier window has been closed, so its reference must not be used from here on; the new
    // window is fetched afresh.
    ILibraryWindow& reopened = *documents().frontDocument();
    const CSharedGroupSet* set = reopened.findChild<SharingController*>()->sharedGroups();
    ASSERT_EQ(set->items().size(), 1u);
    EXPECT_EQ(set->describe(set->items().front()).name, kOwner + L", Methods");
}

TEST_F(SharingTest, AnActivityLineShowsItsGroupOrReferencesOrSaysTheyHaveGone)
{
    ILibraryWindow& window = launchSynced();
    auto* groups = window.providers().find<ILibraryGroups>();
    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(window.getUserDatabase()->GetAllRecords(all), Status::Ok);
    // Made from the list of all the references, so the group holds both.
    const std::string id = groups->postGroup(L"Methods", all.get());
    ASSERT_FALSE(id.empty());
    sync(window);
    // Opens the feed anew and takes the last popover among the window's children, since earlier
    // ones may still be there. It returns a value, which rules out ASSERT, so callers check for
    // null themselves.
    const auto popover = [&window] {
        EXPECT_TRUE(run("file.activityFeed", window.window()));
        auto popovers = window.window()->findChildren<ActivityPopover*>();
        return popovers.isEmpty() ? nullptr : popovers.back();
    };

    ActivityPopover* shown = popover();
    ASSERT_NE(shown, nullptr);
    QTreeWidgetItem* group = LineOf(*shown, "Methods");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->flags() & Qt::ItemIsSelectable);
    // Moves the selection away first; otherwise the group might be current already and the check
    // after the choice would prove nothing.
    ASSERT_TRUE(groups->selectGroup(kAllReferencesId));
    shown->choose(group);
    EXPECT_EQ(groups->currentGroup().id, id);
    // The popover closes after a choice, though perhaps not at once, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }));

    // Both references came in one sync: one line tells of them, and shows them both.
    shown = popover();
    QTreeWidgetItem* references = LineOf(*shown, "added 2 new references");
    ASSERT_NE(references, nullptr);
    shown->choose(references);
    EXPECT_EQ(groups->currentGroup().kind, GroupKind::SearchResults);
    EXPECT_EQ(window.shownCount(), 2);

    // Deleted without a sync, so the feed still has the line about a group that the library no
    // longer has.
    ASSERT_TRUE(groups->deleteGroup(id));
    shown = popover();
    alerts.answer(L"OK");
    shown->choose(LineOf(*shown, "Methods"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"This Group has since been deleted"));

    // An entry that names no object is neither shown nor said to have gone.
    const ActivityDisplay display(window);
    for (const unsigned type : {1u, 8u}) {
        // Fields left out of the braces keep their defaults, so the entry has a user, a type and a
        // count but names no group or reference.
        const ActivityLine nameless{.activity = {.userName = "ann", .type = type, .action = 1, .count = 1}};
        EXPECT_FALSE(display.canShow(nameless)) << type;
        EXPECT_FALSE(display.show(nameless)) << type;
    }
    // The alert about the deleted group was taken above, so anything found here would come from
    // these entries.
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

TEST_F(SharingTest, ALineOfAttachmentsSaysWhenSomeOfThemHaveGone)
{
    const std::vector<QMRecord> one{MakeRecord({{Field::Title, L"One"}})};
    const auto ids = IdsOf(*library.addAll(one));
    // Both files go to the one reference and are synced together, which makes a single line about
    // two attachments.
    for (const char* name : {"one.pdf", "two.pdf"})
        library.attach(ids[0], library.folder().write(name, "%PDF-1.4 " + std::string(name)));
    library.close();
    launch({library.path()});
    ILibraryWindow& window = *documents().frontDocument();
    alerts.answer(L"No"); // No backup.
    sync(window);
    // The second file goes.
    QMRecord record = RecordOf(ids[0]);
    // The field lists the attachments with a carriage return between them. Cutting at the first
    // one keeps the first entry and drops the second; with no carriage return the whole text would
    // stay.
    const std::wstring links(record.GetField(Field::FileAttachments).text());
    record.SetField(Field::FileAttachments, CStyledString(links.substr(0, links.find(L'\r'))));
    // Changes the open library without another sync, so the feed goes on speaking of two
    // attachments while one is left.
    StoreXML(*window.getUserDatabase(), ids[0], record, false);

    ASSERT_TRUE(run("file.activityFeed", window.window()));
    auto* shown = window.window()->findChildren<ActivityPopover*>().back();
    QTreeWidgetItem* files = LineOf(*shown, "added 2 attachments");
    ASSERT_NE(files, nullptr);
    alerts.answer(L"OK");
    shown->choose(files);
    // The reference is still shown for the file that remains, and the alert comes in addition to
    // it.
    EXPECT_EQ(window.shownCount(), 1);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::StartsWith(L"Some of the attachments have since been")));
}

TEST_F(SharingTest, OneEmptyTrashIsOneLineForTheReferencesAndOneForTheirFiles)
{
    const std::vector<QMRecord> two{MakeRecord({{Field::Title, L"One"}}),
                                    MakeRecord({{Field::Title, L"Two"}})};
    const auto ids = IdsOf(*library.addAll(two));
    // Each reference's file is deleted with it, between it and the next reference in the feed.
    for (std::size_t index = 0; index < ids.size(); ++index)
        library.attach(ids[index],
                       library.folder().write("file" + std::to_string(index) + ".pdf", "%PDF-1.4"));
    library.close();
    launch({library.path()});
    ILibraryWindow& window = *documents().frontDocument();
    alerts.answer(L"No"); // No backup.
    sync(window);
    CBasePtr<OVServices::IRecordList> trashed;
    // Moving to the trash and emptying it are synced apart, so the deletion is a step of its own
    // in the feed.
    ASSERT_EQ(window.getUserDatabase()->MoveToTrash(*ListOf(ids), nullptr, trashed), Status::Ok);
    sync(window);
    // Confirms the emptying of the trash.
    alerts.answer(L"Yes");
    ASSERT_TRUE(run("references.emptyTrash", window.window()));
    sync(window);

    ASSERT_TRUE(run("file.activityFeed", window.window()));
    const auto* shown = window.window()->findChildren<ActivityPopover*>().back();
    // Collects the lines about deletions and leaves out those about additions and the move to the
    // trash.
    std::vector<std::string> deleted;
    for (int row = 0; row < shown->list().topLevelItemCount(); ++row)
        if (const QString line = shown->list().topLevelItem(row)->text(0); line.contains(" deleted "))
            deleted.push_back(line.toStdString());
    // Demands exactly these two lines, in either order; one line per reference or per file would
    // fail.
    EXPECT_THAT(deleted, testing::UnorderedElementsAre(HasSubstr("deleted 2 references"),
                                                       HasSubstr("deleted 2 attachments")));
}

TEST_F(SharingTest, ALineOfGroupsDeletedTogetherNamesThemAll)
{
    ILibraryWindow& window = launchSynced();
    auto* groups = window.providers().find<ILibraryGroups>();
    const std::vector<std::string> ids{groups->postGroup(L"Methods", nullptr),
                                       groups->postGroup(L"Results", nullptr)};
    // The groups have to be in the online library first, so that deleting them is something the
    // service can report.
    sync(window);
    // Both deletions fall between the same two syncs, which is what puts them in one line.
    for (const std::string& id : ids)
        ASSERT_TRUE(groups->deleteGroup(id));
    sync(window);
    ASSERT_TRUE(run("file.activityFeed", window.window()));
    auto* shown = window.window()->findChildren<ActivityPopover*>().back();
    QTreeWidgetItem* deleted = LineOf(*shown, "deleted 2 Groups");
    ASSERT_NE(deleted, nullptr);
    // The line can be chosen although its groups are gone, because choosing it tells their names.
    EXPECT_TRUE(deleted->flags() & Qt::ItemIsSelectable);
    alerts.answer(L"OK");
    shown->choose(deleted);
    const auto told = alerts.takeTexts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told.front(), testing::StartsWith(L"The following Groups have been deleted:\n\n"));
    // The heading ends in a blank line, so even the first name follows a line break; the order of
    // the names is left open.
    EXPECT_THAT(told.front(), testing::AllOf(HasSubstr(L"\nMethods"), HasSubstr(L"\nResults")));
}

TEST(SharedGroupsText, ReadsBackWhatItWroteAndSkipsBrokenRecords)
{
    // An entry holds the owner, the identifier, the name and whether it is read only. The values
    // contain the format's own ";" and "|" as well as letters outside ASCII, so writing them
    // without escaping would break the reading.
    const QMWebSync::SharedItemMap groups{{L"G1", {L"ann@example.invalid", L"G1", L"Métodos; “2”|", true}},
                                          {L"G2", {L"bo@example.invalid", L"G2", L"日本", false}},
                                          {L"G3", {L"\"cy;d\"|e@example.invalid", L"G3", L"Tres", false}}};
    // The text ends with the bar that closes the last record. Cutting that one character off, as
    // done below, loses one record and leaves the other two readable.
    const std::string text = CSharedGroupSet::ToText(groups);
    const QMWebSync::SharedItemMap read = CSharedGroupSet::FromText(text);
    ASSERT_EQ(read.size(), 3u);
    // An address may hold the separators.
    EXPECT_EQ(read.at(L"G3").owner, L"\"cy;d\"|e@example.invalid");
    EXPECT_EQ(read.at(L"G3").name, L"Tres");
    EXPECT_EQ(read.at(L"G1").name, L"Métodos; “2”|");
    EXPECT_TRUE(read.at(L"G1").readOnly);
    EXPECT_EQ(read.at(L"G2").owner, L"bo@example.invalid");
    EXPECT_FALSE(read.at(L"G2").readOnly);
    // A record without its closing bar, and one of four fields, are no records.
    EXPECT_EQ(CSharedGroupSet::FromText(text.substr(0, text.size() - 1)).size(), 2u);
    EXPECT_TRUE(CSharedGroupSet::FromText("a;b;c;T|").empty());
}

TEST(ShareLibraryFilter, IgnoresCaseAccentsAndWidth)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* filter;
        bool matches;
    };
    // The first case needs both case and accent ignored, the second has its capitals in the
    // filter, and the third is written in full-width letters. "Max" shares its first letter with
    // the filter and still must not match.
    for (const Case& each :
         {Case{L"MÜLLER@example.invalid", L"mu", true}, Case{L"mullet", L"MU", true},
          Case{L"Ｍｕｎｃｈ", L"mu", true}, Case{L"Max", L"mu", false}, Case{L"anyone", L"", true}})
        EXPECT_EQ(ShareLibraryController::Matches(each.text, each.filter), each.matches) << each.text;
}

} // namespace
