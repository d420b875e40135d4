#include "desktop/editor/ReferenceEditor.h"
#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/preferences/PreferencesController.h"
#include "desktop/preferences/PreferencesFeature.h"
#include "desktop/preferences/pages/SyncPage.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/sync/ActivityDisplay.h"
#include "desktop/sync/ActivityPopover.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/ResolveSyncConflictsDlg.h"
#include "desktop/sync/SyncAccount.h"
#include "desktop/sync/SyncActivationDlg.h"
#include "desktop/sync/SyncSignUpDlg.h"
#include "desktop/sync/SyncStatusController.h"
#include "desktop/sync/SyncStatusPage.h"
#include "desktop/web/ProxyLoginDialog.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/Keychain.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IDatabaseSync.h"
#include "services/IGroupsExtension.h"
#include "services/IImageCollection.h"
#include "services/IPdfCollection.h"
#include "services/ISyncService.h"
#include "support/ApplicationFont.h"
#include "support/FileSizeLimit.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/ProgressWindow.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/SyncElsewhere.h"
#include "support/sync/TestProxy.h"
#include "widgets/Icons.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <optional>

using namespace Common::Preferences;
using Quillmark::IDatabaseSync;
using Quillmark::SyncHelper::StoredAccount;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

const std::wstring kUser = L"reader@example.invalid";
const std::wstring kPassword = L"correct horse";
const std::wstring kUnreachable =
    L"Quillmark could not connect to the online sync service.\n\nThis may be due to a "
    L"temporary Internet or Server error. Please try again.";

// Fills the e-mail and password of each sign-in dialog in turn and presses OK; without an entry left it
// cancels the dialog.
class SignInScript {
public:
    explicit SignInScript(std::vector<std::pair<QString, QString>> entries)
        : m_entries(entries.begin(), entries.end())
    {
    }
    ~SignInScript() { EXPECT_TRUE(m_entries.empty()); }

    int shown = 0;

private:
    // An entry that the dialog refuses leaves it open for the next.
    void answer(QDialog& dialog)
    {
        do {
            ++shown;
            if (m_entries.empty())
                return dialog.reject();
            const auto fields = dialog.findChildren<QLineEdit*>();
            fields[0]->setText(m_entries.front().first);
            fields[1]->setText(m_entries.front().second);
            m_entries.pop_front();
            dialog.accept();
        } while (dialog.isVisible());
    }

    std::deque<std::pair<QString, QString>> m_entries;
    const OnEachDialog<QDialog> m_dialogs{
        [this](QDialog& dialog) { answer(dialog); },
        [](QDialog& dialog) { return dialog.findChildren<QLineEdit*>().size() == 2; }};
};

class SyncTest : public ApplicationTest {
protected:
    SyncTest() { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }
    ~SyncTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    // A library of `count` references, open in its window.
    ILibraryWindow& launchWith(int count, const std::string& name = "Thesis")
    {
        libraries.push_back(std::make_unique<TestLibrary>(name));
        TestLibrary& library = *libraries.back();
        std::vector<QMRecord> records;
        for (int index = 1; index <= count; ++index)
            records.push_back(
                MakeRecord({{Field::Title, L"Title " + std::to_wstring(index)}, {Field::Year, L"2001"}}));
        library.addAll(records);
        library.close();
        launch({library.path()});
        return *documents().frontDocument();
    }

    static CSyncController& controllerOf(ILibraryWindow& library)
    {
        return *library.findChild<CSyncController*>();
    }

    // Runs the Sync command and waits for the run to end.
    void sync(ILibraryWindow& library)
    {
        ASSERT_TRUE(run("tools.sync", library.window()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    }

    static void addReference(ILibraryWindow& library)
    {
        CBasePtr<OVServices::IRecordList> added;
        ASSERT_EQ(library.getUserDatabase()->ImportRecords(
                      RecordXmlDocument(MakeRecord({{Field::Title, L"New"}})), nullptr, added),
                  Status::Ok);
    }

    void signInDirectly() { ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(kUser, kPassword)); }

    // A library of one reference, open in its window, synced, and the same reference synced into another.
    ILibraryWindow& launchSyncedWith(TestLibrary& elsewhere)
    {
        signInDirectly();
        ILibraryWindow& library = launchWith(1);
        alerts.answer(L"No");
        sync(library);
        alerts.takeTexts();
        SyncElsewhere(elsewhere);
        return library;
    }

    std::vector<RecordId> launchInConflict(int count, int conflicting, TestLibrary& elsewhere);

    LoopbackSyncServer server;
    std::vector<std::unique_ptr<TestLibrary>> libraries;
};

TEST_F(SyncTest, SignsInFromTheSyncCommandAndUploadsOnce)
{
    ILibraryWindow& library = launchWith(250);
    SignInScript signIn({{"", ""},
                         {QString::fromStdWString(kUser), ""},
                         {QString::fromStdWString(kUser), QString::fromStdWString(kPassword)}});
    alerts.answer(L"OK");
    alerts.answer(L"OK");
    alerts.answer(L"No"); // No backup.
    sync(library);
    // The first two were refused by the dialog itself, which stayed open.
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"Username cannot be empty", L"Password cannot be empty",
                            testing::StartsWith(std::wstring(L"This library has not been synced"))));
    EXPECT_EQ(signIn.shown, 3);
    EXPECT_EQ(strSyncUserName.value(), kUser);
    EXPECT_EQ(StoredAccount().password, "correct horse");
    EXPECT_TRUE(strSyncLastError.value().empty());
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
    EXPECT_TRUE(controllerOf(library).isSyncLibrary());

    SyncStatusInfo info;
    ASSERT_TRUE(PopulateStatusSettings(controllerOf(library), info));
    EXPECT_EQ(info[SyncStatusItem::LocalReferences], L"250");
    EXPECT_EQ(info[SyncStatusItem::ServerReferences], L"250");
    EXPECT_EQ(info[SyncStatusItem::Status], L"In sync");
    EXPECT_EQ(info[SyncStatusItem::Account], kUser);
    EXPECT_NE(info[SyncStatusItem::LastSync], L"Never");

    // Nothing is left to send, and nothing is asked.
    sync(library);
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
}

// Types into the sign-up dialog, once it is up, and presses Sign Up.
void SignUpWith(const QString& email, const QString& password, const QString& again, int* shown = nullptr)
{
    OnNextDialog<SyncSignUpDlg>([=](SyncSignUpDlg& dialog) {
        if (shown)
            ++*shown;
        const auto fields = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 3);
        fields[0]->setText(email);
        fields[1]->setText(password);
        fields[2]->setText(again);
        dialog.findChild<QPushButton*>("signUp")->click();
        if (dialog.isVisible())
            dialog.reject();
    });
}

// A refused registration asks for the account to be registered again, once, and the sync goes on with it;
// given up, the sync ends without a word, as the user chose.
TEST_F(SyncTest, ARefusedRegistrationAsksForTheAccountOnceAndTheSyncGoesOn)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(3);
    server.restart({"--registration-errors", "1"});
    const long unsent = controllerOf(library).countLocalChanges();
    OnNextDialog<SyncSignUpDlg>([](SyncSignUpDlg& dialog) { dialog.reject(); });
    sync(library);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(controllerOf(library).countLocalChanges(), unsent);
    EXPECT_TRUE(strSyncLastError.value().empty());

    server.restart({"--registration-errors", "1"});
    int shown = 0;
    SignUpWith(QString::fromStdWString(kUser), QString::fromStdWString(kPassword),
               QString::fromStdWString(kPassword), &shown);
    alerts.answer(L"No"); // No backup.
    sync(library);
    EXPECT_EQ(shown, 1);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::StartsWith(std::wstring(L"This library has not been synced"))));
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
    EXPECT_TRUE(strSyncLastError.value().empty());
}

// Sign Up of the sign-in dialog creates the account on the service, which the sign-in then takes: what the
// service refuses is told in the sign-up, which stays open, and a sign-up given up gives up the sign-in.
TEST_F(SyncTest, SignUpCreatesTheAccountThatTheSyncSignsInWith)
{
    ILibraryWindow& library = launchWith(2);
    const QString address = "new@example.invalid";
    const auto signUp = [&](std::function<void(SyncSignUpDlg&)> work) {
        OnNextDialog<SyncActivationDlg>([work](SyncActivationDlg& dialog) {
            EXPECT_TRUE(dialog.findChild<QPushButton*>("signUp")->isVisible());
            OnNextDialog<SyncSignUpDlg>(work);
            dialog.findChild<QPushButton*>("signUp")->click();
        });
    };
    const auto type = [](SyncSignUpDlg& dialog, const QStringList& texts) {
        const auto fields = dialog.findChildren<QLineEdit*>();
        for (int index = 0; index < 3; ++index)
            fields[index]->setText(texts[index]);
        dialog.findChild<QPushButton*>("signUp")->click();
    };
    signUp([&](SyncSignUpDlg& dialog) {
        type(dialog, {address, "secret1", "secret2"});
        type(dialog, {QString::fromStdWString(kUser), "another", "another"});
        type(dialog, {address, "short", "short"});
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"The two passwords are not the same. Type the password again.",
                            L"An account with this e-mail address exists already.",
                            L"The password must have at least 6 characters."));
    EXPECT_FALSE(Quillmark::SyncHelper::is_configured());
    EXPECT_FALSE(controllerOf(library).isSyncing());

    signUp([&](SyncSignUpDlg& dialog) { type(dialog, {address, "secret1", "secret1"}); });
    alerts.answer(L"No"); // No backup.
    sync(library);
    alerts.takeTexts();
    EXPECT_EQ(StoredAccount().user, address.toStdString());
    EXPECT_EQ(StoredAccount().password, "secret1");
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
    EXPECT_TRUE(strSyncLastError.value().empty());
}

// What the server refused is counted as every count is shown: one item as one.
TEST_F(SyncTest, TheItemsThatCouldNotBeStoredAreCounted)
{
    server.restart({"--refuse-title", "Title 2"});
    signInDirectly();
    ILibraryWindow& library = launchWith(3);
    alerts.answer(L"No"); // No backup.
    alerts.answer(L"OK");
    sync(library);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::StartsWith(std::wstring(L"This library has not been synced")),
                            L"The sync is complete, but 1 item could not be stored and was kept for the next "
                            L"sync."));
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 1);
}

// The prompt shows whole, at a large font on a small screen too, where the dialog kept the height that it
// would have had as wide as the prompt's one line, and cut the prompt's lines off at its top and bottom.
TEST_F(SyncTest, TheSignInSaysWhatTheAccountIsAskedFor)
{
    ILibraryWindow& library = launchWith(1);
    struct Row {
        const char* command;
        const char* title;
        const char* prompt;
    };
    const Row rows[] = {{"tools.sync", "Sign In to Sync", "account to keep your library in step with it."},
                        {"file.openSharedLibrary", "Sign In to Open a Shared Library",
                         "account to see the libraries that others share with it."},
                        {"groups.venuefit", "Sign In to Find Journals",
                         "account to have journals suggested that suit these references."}};
    std::optional<ApplicationFont> font;
    for (const int pixels : {0, 22})
        for (const Row& row : rows) {
            if (pixels && !font)
                font.emplace(pixels);
            QString title;
            QString prompt;
            OnNextDialog<QDialog>([&](QDialog& dialog) {
                title = dialog.windowTitle();
                for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                    prompt += label->text();
                    if (label->wordWrap())
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                            << row.command << " " << pixels;
                }
                EXPECT_LE(dialog.width(), dialog.screen()->availableSize().width()) << row.command;
                EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty());
                dialog.reject();
            });
            if (std::string_view(row.command).starts_with("groups."))
                focusGroups(library);
            EXPECT_TRUE(run(row.command, library.window())) << row.command;
            EXPECT_EQ(title.toStdString(), row.title);
            EXPECT_THAT(prompt.toStdString(), HasSubstr(row.prompt));
            // A password that no keyring keeps is asked for at every launch, and the dialog says why.
            EXPECT_EQ(prompt.contains("asks for it again each time it starts"),
                      !Platform::Keychain::persists());
        }
}

// Once the alert about an empty field has closed, the keyboard is back in that field of the sign-in.
TEST_F(SyncTest, TheSignInGivesTheKeyboardBackToTheFieldItRefused)
{
    ILibraryWindow& library = launchWith(1);
    const ScopedAlertPresenter shown(RunAlertDialog);
    QWidget* focused = nullptr;
    QList<QLineEdit*> fields;
    QString typed;
    OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
        fields = dialog.findChildren<QLineEdit*>();
        fields[0]->setText(QString::fromStdWString(kUser));
        QTimer::singleShot(0, [] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            QWidget* alert = QApplication::activeModalWidget();
            for (QPushButton* button : alert->findChildren<QPushButton*>()) {
                if (button->text().remove('&') == "OK")
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        dialog.accept();
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == fields[1]; }, 5000);
        focused = QApplication::focusWidget();
        if (focused)
            QTest::keyClicks(focused, "typed");
        typed = fields[1]->text();
        dialog.reject();
    });
    EXPECT_TRUE(run("tools.sync", library.window()));
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(focused, fields[1]);
    EXPECT_EQ(typed, "typed");
}

TEST_F(SyncTest, TheSignInAsksForThePasswordOfTheAccountThatSignedInBefore)
{
    ILibraryWindow& library = launchWith(1);
    struct Seen {
        QWidget* focused = nullptr;
        QList<QLineEdit*> fields; // The e-mail address and the password.
        QString selected;
    };
    // A field has the keyboard once the dialog is the active window, which can come after it is up.
    const auto look = [](SyncActivationDlg& dialog, Seen& seen) {
        (void)QTest::qWaitFor([&] { return dialog.focusWidget() != nullptr; }, 5000);
        seen = {dialog.focusWidget(), dialog.findChildren<QLineEdit*>(), {}};
        seen.selected = seen.fields.value(1)->selectedText();
    };
    for (const bool signedInBefore : {false, true}) {
        ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(signedInBefore ? kUser : L"", L""));
        Seen seen;
        OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
            look(dialog, seen);
            dialog.reject();
        });
        EXPECT_TRUE(run("tools.sync", library.window()));
        ASSERT_EQ(seen.fields.size(), 2);
        EXPECT_EQ(seen.focused, seen.fields[signedInBefore ? 1 : 0]);
    }

    // Asked again once the server refused it, the password is selected for typing over.
    Seen again;
    alerts.answer(L"OK");
    OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
        dialog.findChildren<QLineEdit*>()[1]->setText("forgotten");
        dialog.accept();
        OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& asked) {
            look(asked, again);
            asked.reject();
        });
    });
    EXPECT_TRUE(run("tools.sync", library.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.focused != nullptr; }, 5000));
    EXPECT_EQ(again.focused, again.fields[1]);
    EXPECT_EQ(again.selected, "forgotten");
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

TEST_F(SyncTest, TheActivityHangsFromItsToolbarButtonWhereverThePointerIs)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    QWidget* window = library.window();
    QWidget* button = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* shown = bar->widgetForAction(CommandActions::of(window).action("file.activityFeed")))
            button = shown;
    ASSERT_NE(button, nullptr);
    const QRect under(button->mapToGlobal(QPoint(0, 0)), button->size());
    for (const QPoint pointer : {QPoint(700, 500), QPoint(3, 3)}) {
        QCursor::setPos(pointer);
        ASSERT_TRUE(run("file.activityFeed", window));
        auto* popover = window->findChild<ActivityPopover*>();
        ASSERT_NE(popover, nullptr);
        const QRect shown(popover->pos(), popover->size());
        EXPECT_EQ(shown.top(), under.bottom() + 1);
        EXPECT_LE(shown.left(), under.center().x());
        EXPECT_GE(shown.right(), under.center().x());
        delete popover;
    }
}

TEST_F(SyncTest, AWrongPasswordIsToldAndNotStored)
{
    ILibraryWindow& library = launchWith(1);
    SignInScript signIn({{QString::fromStdWString(kUser), "wrong"}});
    alerts.answer(L"OK");
    ASSERT_TRUE(run("tools.sync", library.window()));
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_FALSE(controllerOf(library).isSyncing());
    EXPECT_EQ(strSyncUserName.value(), kUser);
    EXPECT_EQ(StoredAccount().password, "");
    EXPECT_FALSE(controllerOf(library).isSyncLibrary());
}

// The address typed before Cancel is there the next time the dialog opens; no password is kept with it.
TEST_F(SyncTest, CancellingTheSignInKeepsTheAddressTyped)
{
    ILibraryWindow& library = launchWith(1);
    QString shownAgain;
    OnNextDialog<SyncActivationDlg>([](SyncActivationDlg& dialog) {
        const auto fields = dialog.findChildren<QLineEdit*>();
        fields[0]->setText("typed@example.invalid");
        fields[1]->setText("never kept");
        dialog.reject();
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    EXPECT_EQ(strSyncUserName.value(), L"typed@example.invalid");
    EXPECT_EQ(StoredAccount().password, "");
    EXPECT_FALSE(Quillmark::SyncHelper::is_configured());
    EXPECT_FALSE(controllerOf(library).isSyncing());

    OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
        shownAgain = dialog.findChildren<QLineEdit*>()[0]->text();
        dialog.reject();
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    EXPECT_EQ(shownAgain, "typed@example.invalid");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());

    // An account that is set up keeps its address and its password when another is typed and cancelled.
    signInDirectly();
    OnNextDialog<SyncActivationDlg>([](SyncActivationDlg& dialog) {
        dialog.findChildren<QLineEdit*>()[0]->setText("other@example.invalid");
        dialog.reject();
    });
    EXPECT_FALSE(Quillmark::SyncHelper::do_sync_activation(library.window(), SignInPurpose::Sync));
    EXPECT_EQ(strSyncUserName.value(), kUser);
    EXPECT_EQ(StoredAccount().password, "correct horse");
}

// A sign-in that the service is slow to answer is cancelled without a question, since nothing was done yet,
// where Cancel asked whether to give up work of which some "has already occurred and cannot be undone".
TEST_F(SyncTest, CancellingASlowSignInAsksNothingAndStoresNothing)
{
    const StallingServer stalling(StallingServer::Mode::Stall);
    LoopbackSyncServer::WriteSettings(stalling.address());
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    ILibraryWindow& library = launchWith(1);
    SignInScript signIn({{QString::fromStdWString(kUser), QString::fromStdWString(kPassword)}});
    bool pressed = false;
    const OnceProgressShows cancel([&](QDialog& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            pressed = pressed || (button->text().remove('&') == "Cancel" && (button->click(), true));
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    EXPECT_TRUE(pressed);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(StoredAccount().password, "");
    EXPECT_FALSE(controllerOf(library).isSyncing());
}

TEST_F(SyncTest, CancellingTheProxysQuestionEndsTheSignInQuietly)
{
    TestProxy proxy("proxy user", "proxy password");
    proxy.useAsSystemProxy();
    ILibraryWindow& library = launchWith(1);
    int asked = 0;
    QString told;
    OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
        const auto fields = dialog.findChildren<QLineEdit*>();
        fields[0]->setText(QString::fromStdWString(kUser));
        fields[1]->setText(QString::fromStdWString(kPassword));
        OnNextDialog<ProxyLoginDialog>([&](ProxyLoginDialog& prompt) {
            ++asked;
            for (const QLabel* label : prompt.findChildren<QLabel*>())
                told += label->text();
            prompt.reject();
        });
        dialog.accept();
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    qunsetenv("http_proxy");
    EXPECT_EQ(asked, 1);
    // Where the credentials go, as the keyring keeps them or not.
    EXPECT_EQ(told.contains("asks for them again each time it starts"), !Platform::Keychain::persists());
    EXPECT_EQ(told.contains("keeps them in your keychain"), Platform::Keychain::persists());
    EXPECT_GE(proxy.refused, 1);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(StoredAccount().password, "");
    EXPECT_FALSE(controllerOf(library).isSyncing());
}

// Asked again once the proxy refused the password, the user name stays and the password has the keyboard.
TEST(ProxyLoginTest, AsksAgainForThePasswordOfTheUserItRefused)
{
    for (const QString user : {"", "pat"}) {
        ProxyLoginDialog prompt(nullptr, "proxy.example.invalid", {}, user);
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
        const QList<QLineEdit*> fields = prompt.findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0]->text(), user);
        EXPECT_EQ(prompt.focusWidget(), fields[user.isEmpty() ? 0 : 1]) << user.toStdString();
        prompt.reject();
    }
}

TEST_F(SyncTest, AnotherLibraryIsBoundOnlyWhenTheUserAgrees)
{
    signInDirectly();
    // A name in no Latin script is kept as it is, and names the library again.
    ILibraryWindow& first = launchWith(0, "Диссертация 論文");
    sync(first);
    ASSERT_TRUE(controllerOf(first).isSyncLibrary());
    EXPECT_EQ(CPath(strSyncLibraryPath.value()).stem(), L"Диссертация 論文");

    ILibraryWindow& second = *documents().openLibrary([&] {
        libraries.push_back(std::make_unique<TestLibrary>("Second"));
        libraries.back()->close();
        return libraries.back()->path();
    }());
    alerts.answer(L"No");
    EXPECT_TRUE(run("tools.sync", second.window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Another library is synced")));
    EXPECT_FALSE(controllerOf(second).isSyncLibrary());
    EXPECT_TRUE(controllerOf(first).isSyncLibrary());

    // Each window's groups pane says which of them syncs now.
    const auto paneRows = [](ILibraryWindow& library) {
        std::vector<std::wstring> texts;
        for (const QTreeView* tree : library.window()->findChildren<QTreeView*>()) {
            const QAbstractItemModel& model = *tree->model();
            std::vector<QModelIndex> parents{QModelIndex()};
            while (!parents.empty()) {
                const QModelIndex parent = parents.back();
                parents.pop_back();
                for (int row = 0; row < model.rowCount(parent); ++row) {
                    texts.push_back(model.index(row, 0, parent).data().toString().toStdWString());
                    parents.push_back(model.index(row, 0, parent));
                }
            }
        }
        return texts;
    };
    EXPECT_THAT(paneRows(first), AllOf(Contains(L"Sync Status..."), Contains(L"Groups Shared by Others")));
    EXPECT_THAT(paneRows(second), Contains(L"Configure Sync..."));
    alerts.answer(L"Yes");
    sync(second);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Another library is synced")));
    ASSERT_TRUE(controllerOf(second).isSyncLibrary());
    EXPECT_FALSE(controllerOf(first).isSyncLibrary());
    EXPECT_THAT(paneRows(second), Contains(L"Sync Status..."));
    EXPECT_THAT(paneRows(first), AllOf(Contains(L"Configure Sync..."), Not(Contains(L"Sync Status...")),
                                       Not(Contains(L"Groups Shared by Others"))));
}

TEST_F(SyncTest, AnUnreachableServerIsToldAndTheNextSyncGoesOn)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(3);
    server.stop();
    sync(library);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kUnreachable));
    EXPECT_EQ(strSyncLastError.value(), L"Client.Error.Unknown");
    EXPECT_EQ(strSyncLastErrorMessage.value(), kUnreachable);

    server.restart();
    alerts.answer(L"No");
    sync(library);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"not been synced")));
    EXPECT_TRUE(strSyncLastError.value().empty());
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
}

TEST_F(SyncTest, TheSameServiceErrorIsShownOnce)
{
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(kUser, L"no longer right"));
    ILibraryWindow& library = launchWith(0);
    sync(library);
    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::wstring code = strSyncLastError.value();
    EXPECT_FALSE(code.empty());
    sync(library);
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_EQ(strSyncLastError.value(), code);
}

TEST_F(SyncTest, ClosingDuringASyncCanWaitOrStopIt)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(0);
    sync(library);
    addReference(library);
    ASSERT_TRUE(run("tools.sync", library.window()));
    ASSERT_TRUE(controllerOf(library).isSyncing());

    alerts.answer(L"Finish Sync");
    LibraryMayClose waiting;
    library.messages().Send(waiting);
    EXPECT_TRUE(waiting.refused);
    EXPECT_TRUE(controllerOf(library).isSyncing());

    alerts.answer(L"Close Now");
    LibraryMayClose closing;
    library.messages().Send(closing);
    EXPECT_FALSE(closing.refused);
    EXPECT_FALSE(controllerOf(library).isSyncing());
    alerts.takeTexts();
}

// Quit's key in the progress of the Sync command asks whether to finish the sync or close now. Escape, as an
// alert that no script answers is declined, is the question's cancel: the library stays open and the sync
// goes on, and the quit is over, with none to follow the sync.
TEST_F(SyncTest, DecliningTheQuestionOfAQuitDuringASyncCancelsTheQuit)
{
    // The server holds what comes after the reference until the question has been answered.
    server.restart({"--hold-after-writes", "1"});
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    signInDirectly();
    ILibraryWindow& library = launchWith(0);
    sync(library);
    addReference(library);
    ASSERT_TRUE(run("tools.sync", library.window()));
    ASSERT_TRUE(controllerOf(library).isSyncing());

    QWidget* progress = WaitForProgressWindow();
    ASSERT_TRUE(progress);
    QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
    std::vector<std::wstring> texts;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(texts = alerts.takeTexts()).empty(); }, 10000));
    EXPECT_THAT(texts, ElementsAre(HasSubstr(L"being synced")));
    EXPECT_TRUE(controllerOf(library).isSyncing());
    server.openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    QTest::qWait(200); // A quit that waited for the sync would run within some 10 ms of its end.
    EXPECT_EQ(documents().libraryDocuments().size(), 1u);
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
    EXPECT_TRUE(alerts.takeTexts().empty());
}

enum class QuitFrom { Menu, Keys, Script, WordProcessor };

class SyncQuitTest : public SyncTest, public testing::WithParamInterface<QuitFrom> {};

// The first sync of many references, sent a few at a time, from the Sync command, whose progress holds the
// window meanwhile: a quit stops it at its next step, from the menu, the keys pressed in the progress window
// or the add-in (which ask) or from a script (which doesn't). What went stays, and the next sync sends the
// rest, each reference once.
TEST_P(SyncQuitTest, AQuitDuringAFirstSyncStopsItAndTheNextSyncSendsTheRestOnce)
{
    constexpr int kReferences = 200;
    // The server takes the first batch of 100 and holds what comes after it until the quit has reached the
    // sync, then drops it unanswered: the quit comes in the middle of the sync however fast the two are.
    server.restart({"--hold-after-writes", "1"});
    LoopbackSyncServer::WriteSettings(server.address(), "<max-entries>10</max-entries>");
    signInDirectly();
    ILibraryWindow& library = launchWith(kReferences);
    alerts.answer(L"No"); // No backup.
    ASSERT_TRUE(run("tools.sync", library.window()));
    // Once the first batch is stored and the server holds the next: on a loaded machine the next call may not
    // have left yet as the first is stored, and the quit would then come between two calls.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const long left = controllerOf(library).countLocalChanges();
            return left >= 0 && left < kReferences && server.holds();
        },
        60000));
    ASSERT_TRUE(controllerOf(library).isSyncing());
    alerts.takeTexts();
    // Should the quit wait for the call in flight, it would end unanswered.
    QTimer gate;
    QObject::connect(&gate, &QTimer::timeout,
                     [&, controller = QPointer<CSyncController>(&controllerOf(library))] {
                         if (controller && !controller->isClosing())
                             return;
                         server.openGate();
                         gate.stop();
                     });
    gate.start(5);

    const auto quitted = [] {
        return QTest::qWaitFor([] { return documents().libraryDocuments().empty(); }, 60000);
    };
    switch (GetParam()) {
    case QuitFrom::Menu:
        alerts.answer(L"Close Now");
        EXPECT_TRUE(run("file.quit", library.window()));
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"being synced")));
        break;
    case QuitFrom::Keys: {
        QWidget* progress = WaitForProgressWindow();
        ASSERT_TRUE(progress);
        alerts.answer(L"Close Now");
        QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(quitted());
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"being synced")));
        break;
    }
    case QuitFrom::Script: {
        Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
        // It waits for this process to end, once the application has quit.
        QProcess script;
        script.start(Platform::Folders::programs() + "/qmscript", {"quit"});
        EXPECT_TRUE(quitted());
        script.kill();
        script.waitForFinished();
        break;
    }
    case QuitFrom::WordProcessor: {
        alerts.answer(L"Close Now");
        Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
        const auto application = Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram);
        ASSERT_TRUE(application && application->post({Platform::kCoreEventClass, Platform::kQuit, {}}));
        EXPECT_TRUE(quitted());
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"being synced")));
        break;
    }
    }
    EXPECT_TRUE(documents().libraryDocuments().empty());
    end();
    gate.stop();
    server.openGate();

    TestLibrary& thesis = *libraries.back();
    thesis.reopen();
    EXPECT_EQ(thesis->GetRecordCount(), kReferences);
    CBasePtr<IDatabaseSync> items;
    ASSERT_EQ(GetSyncService()->GetDatabaseSync(*thesis, items), Status::Ok);
    const auto count = [&](IDatabaseSync::SyncItemsStatus state) {
        CBasePtr<IDatabaseSync::ISyncItemCursor> cursor;
        EXPECT_EQ(items->GetItems(state, IDatabaseSync::kReference, cursor), Status::Ok);
        return cursor ? cursor->GetCount() : -1;
    };
    const long sent = count(IDatabaseSync::kSynced);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, kReferences);
    EXPECT_EQ(sent + count(IDatabaseSync::kNew), kReferences);
    items = nullptr;
    thesis.close();

    // The sync that opening the account's library starts takes up the first, in batches of the usual size.
    LoopbackSyncServer::WriteSettings(server.address());
    launch({thesis.path()});
    ILibraryWindow& again = *documents().frontDocument();
    if (!controllerOf(again).isSyncing())
        ASSERT_TRUE(run("tools.sync", again.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(again).isSyncing(); }, 120000));
    EXPECT_EQ(controllerOf(again).countLocalChanges(), 0);
    EXPECT_TRUE(strSyncLastError.value().empty());
    end();
    TestLibrary elsewhere("Elsewhere");
    SyncElsewhere(elsewhere);
    EXPECT_EQ(elsewhere->GetRecordCount(), kReferences);
}

namespace {

std::string NameOf(const testing::TestParamInfo<QuitFrom>& info)
{
    constexpr const char* kNames[] = {"Menu", "Keys", "Script", "WordProcessor"};
    return kNames[static_cast<int>(info.param)];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(, SyncQuitTest,
                         testing::Values(QuitFrom::Menu, QuitFrom::Keys, QuitFrom::Script,
                                         QuitFrom::WordProcessor),
                         NameOf);

TEST_F(SyncTest, ClosingWithUnsentChangesOffersToSync)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(0);
    sync(library);
    addReference(library);
    ASSERT_EQ(controllerOf(library).countLocalChanges(), 1);

    // Yes syncs, and then the close or quit goes on as it was asked, without asking again.
    alerts.answer(L"Yes");
    int askedAgain = 0;
    LibraryMayClose closing;
    closing.askAgain = [&] {
        ++askedAgain;
        LibraryMayClose again;
        library.messages().Send(again);
        EXPECT_FALSE(again.refused);
    };
    library.messages().Send(closing);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"changes that are not in your online library")));
    EXPECT_TRUE(closing.refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedAgain > 0; }, 120000));
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
    EXPECT_TRUE(alerts.takeTexts().empty());

    // A sync that the user stops keeps the library open.
    addReference(library);
    alerts.answer(L"Yes");
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    bool pressed = false;
    const OnceProgressShows cancel([&](QDialog& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            pressed = pressed || (button->text().remove('&') == "Cancel" && (button->click(), true));
    });
    LibraryMayClose stopped;
    stopped.askAgain = [&] { ++askedAgain; };
    library.messages().Send(stopped);
    EXPECT_TRUE(stopped.refused);
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed; }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    QTest::qWait(50); // Asked again by then, and once only.
    EXPECT_EQ(askedAgain, 1);
}

// File > Quit with unsent changes, answered Yes, syncs them and then quits, without asking again.
// Reading a reference marks it read, which the next sync takes online; it is no change to sync before the
// library closes, as its rating and groups aren't either.
TEST_F(SyncTest, OnlyMarksToSendAreNoChangesToSyncAsTheLibraryCloses)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(1);
    alerts.answer(L"No");
    sync(library);
    alerts.takeTexts();
    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
    EditedRecord edited;
    edited.load(IdsOf(*all).front());
    const auto closeAsks = [&] {
        LibraryMayClose closing;
        library.messages().Send(closing);
        EXPECT_FALSE(closing.refused);
        return alerts.takeTexts();
    };
    edited.setMark(Field::ReadStatus, L"1");
    edited.setMark(Field::Rating, L"60");
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 1);
    EXPECT_THAT(closeAsks(), testing::IsEmpty());

    edited.setField(Field::Title, L"Retitled");
    edited.store();
    alerts.answer(L"No");
    EXPECT_THAT(closeAsks(), ElementsAre(HasSubstr(L"changes that are not in your online library")));
}

TEST_F(SyncTest, QuitWithUnsentChangesSyncsThemAndQuits)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(0);
    sync(library);
    addReference(library);
    alerts.answer(L"Yes");
    EXPECT_TRUE(run("file.quit", library.window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"changes that are not in your online library")));
    EXPECT_TRUE(QTest::qWaitFor([] { return documents().libraryDocuments().empty(); }, 60000));
    EXPECT_TRUE(alerts.takeTexts().empty());
    TestLibrary elsewhere("Elsewhere");
    SyncElsewhere(elsewhere);
    EXPECT_EQ(elsewhere->GetRecordCount(), 1);
}

// A reference deleted here for good that was edited elsewhere meanwhile comes back, and the user is told.
TEST_F(SyncTest, AReferenceDeletedHereAndEditedElsewhereComesBackWithAWord)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const auto database = library.getUserDatabase();
    CBasePtr<OVServices::IRecordList> all, trashed;
    ASSERT_EQ(database->GetAllRecords(all), Status::Ok);
    ASSERT_EQ(database->MoveToTrash(*all, nullptr, trashed), Status::Ok);
    CBasePtr<OVServices::IDatabase> trash;
    ASSERT_EQ(database->GetSecondaryDatabase(trash), Status::Ok);
    ASSERT_EQ(trash->DeleteRecords(*trashed, nullptr), Status::Ok);
    sync(library);
    elsewhere.change(IdsOf(*elsewhere.all()).front(), {{Field::Title, L"Edited elsewhere"}});
    SyncElsewhere(elsewhere);

    sync(library);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"1 reference deleted here was edited elsewhere and restored."));
    ASSERT_EQ(database->GetAllRecords(all), Status::Ok);
    ASSERT_EQ(all->GetCount(), 1);
    EXPECT_EQ(TextOf(all->GetRecordID(0), Field::Title), "Edited elsewhere");
}

// As the user would, so that the panel counts as edited.
void type(QLineEdit& field, const QString& text)
{
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, text);
}

TEST_F(SyncTest, ThePreferencesStoreAnAccountOnlyOnceItSignsIn)
{
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(L"earlier@example.invalid", L"old"));
    launch();
    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::OnlineAccount);
    auto& page = *dynamic_cast<SyncPage*>(window.page(PreferencePanel::OnlineAccount));
    EXPECT_EQ(page.emailField().text(), "earlier@example.invalid");

    type(page.emailField(), QString::fromStdWString(kUser));
    type(page.passwordField(), "wrong");
    page.automaticBox().click();
    window.doSavePreferences();
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_EQ(strSyncUserName.value(), L"earlier@example.invalid");
    EXPECT_TRUE(window.isEdited(PreferencePanel::OnlineAccount));
    EXPECT_FALSE(bSyncAutomatically);

    type(page.passwordField(), QString::fromStdWString(kPassword));
    window.doSavePreferences();
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_FALSE(window.isEdited(PreferencePanel::OnlineAccount));
    EXPECT_EQ(strSyncUserName.value(), kUser);
    EXPECT_EQ(StoredAccount().password, "correct horse");

    // Forgetting the account asks nothing of the service.
    server.stop();
    type(page.emailField(), "");
    type(page.passwordField(), "");
    window.doSavePreferences();
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_FALSE(Quillmark::SyncHelper::is_configured());
}

// The panel still shows the account from before one that the Sync command's sign-in stored: saving its other
// settings keeps the new account, and only fields changed here replace it.
TEST_F(SyncTest, AnAccountSignedInToWhileThePreferencesShowAnotherIsKept)
{
    launch();
    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::OnlineAccount);
    auto& page = *dynamic_cast<SyncPage*>(window.page(PreferencePanel::OnlineAccount));
    ASSERT_EQ(page.emailField().text(), "");

    signInDirectly();
    page.automaticBox().click();
    window.doSavePreferences();
    EXPECT_FALSE(window.isEdited(PreferencePanel::OnlineAccount));
    EXPECT_EQ(StoredAccount().user, Common::ToUTF8(kUser));
    EXPECT_EQ(StoredAccount().password, Common::ToUTF8(kPassword));
    EXPECT_FALSE(bSyncAutomatically);

    // Once the panel has stored an account, a later one from elsewhere is kept in the same way.
    window.showPreferences(static_cast<int>(PreferencePanel::OnlineAccount));
    type(page.emailField(), "");
    type(page.passwordField(), "");
    window.doSavePreferences();
    EXPECT_FALSE(Quillmark::SyncHelper::is_configured());
    signInDirectly();
    page.automaticBox().click();
    window.doSavePreferences();
    EXPECT_TRUE(Quillmark::SyncHelper::is_configured());
    EXPECT_TRUE(alerts.takeTexts().empty());
}

// The Sync command's sign-in and the library that it binds show in the open preferences at once; fields
// typed in there are left as they are.
TEST_F(SyncTest, TheOpenPreferencesFollowTheAccountAndLibraryThatTheSyncCommandStores)
{
    ILibraryWindow& library = launchWith(1);
    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::OnlineAccount);
    auto& page = *dynamic_cast<SyncPage*>(window.page(PreferencePanel::OnlineAccount));
    const auto labels = page.findChildren<QLabel*>();
    const auto none = std::ranges::find(labels, qLocalString("IDS_PREFS_SYNC_NO_LIBRARY"), &QLabel::text);
    ASSERT_NE(none, labels.end());
    QLabel& bound = **none;
    ASSERT_EQ(page.emailField().text(), "");

    {
        SignInScript signIn({{QString::fromStdWString(kUser), QString::fromStdWString(kPassword)}});
        alerts.answer(L"No"); // No backup.
        sync(library);
        alerts.takeTexts();
    }
    EXPECT_EQ(page.emailField().text(), QString::fromStdWString(kUser));
    EXPECT_EQ(page.passwordField().text(), QString::fromStdWString(kPassword));
    EXPECT_EQ(bound.text(), QString::fromStdWString(strSyncLibraryPath.value()));
    EXPECT_FALSE(window.isEdited(PreferencePanel::OnlineAccount));

    type(page.emailField(), "typed@example.invalid");
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(L"other@example.invalid", L"other"));
    EXPECT_EQ(page.emailField().text(), "typed@example.invalid");
    EXPECT_EQ(page.passwordField().text(), QString::fromStdWString(kPassword));
}

// A password that the service refused keeps periodic sync off until the user gives the account another.
TEST_F(SyncTest, ARefusedPasswordStopsPeriodicSyncUntilTheAccountChanges)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(1);
    alerts.answer(L"No");
    sync(library);
    alerts.takeTexts();
    CSyncController& controller = controllerOf(library);
    ASSERT_TRUE(controller.isPeriodicSyncEnabled());

    // The password was changed online: the next sync is refused, said once, and no longer tried by itself.
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(kUser, L"old"));
    alerts.answer(L"OK");
    sync(library);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The e-mail address or the password is wrong."));
    EXPECT_EQ(strSyncLastError.value(), Quillmark::SyncHelper::kRefusedCredentials);
    EXPECT_FALSE(controller.isPeriodicSyncEnabled());

    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::OnlineAccount);
    auto& page = *dynamic_cast<SyncPage*>(window.page(PreferencePanel::OnlineAccount));
    // Saved as it was, the account is still the one refused.
    page.automaticBox().click();
    page.automaticBox().click();
    window.doSavePreferences();
    EXPECT_EQ(strSyncLastError.value(), Quillmark::SyncHelper::kRefusedCredentials);
    EXPECT_FALSE(controller.isPeriodicSyncEnabled());

    type(page.passwordField(), QString::fromStdWString(kPassword));
    window.doSavePreferences();
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_TRUE(strSyncLastError.value().empty());
    EXPECT_TRUE(controller.isPeriodicSyncEnabled());
}

TEST_F(SyncTest, ThePreferencesSignInStartsWithTheAccountTypedThere)
{
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(L"earlier@example.invalid", L"old"));
    launch();
    PreferencesController& window =
        Providers::application().find<PreferencesFeature>()->showPreferences(PreferencePanel::OnlineAccount);
    auto& page = *dynamic_cast<SyncPage*>(window.page(PreferencePanel::OnlineAccount));
    type(page.emailField(), QString::fromStdWString(kUser));
    type(page.passwordField(), QString::fromStdWString(kPassword));
    QStringList asked;
    OnNextDialog<SyncActivationDlg>([&](SyncActivationDlg& dialog) {
        for (const QLineEdit* field : dialog.findChildren<QLineEdit*>())
            asked.push_back(field->text());
        dialog.accept();
    });
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text() == qLocalString("IDS_PREFS_SYNC_SIGN_IN"))
            button->click();
    EXPECT_THAT(asked, ElementsAre(QString::fromStdWString(kUser), QString::fromStdWString(kPassword)));
    EXPECT_EQ(strSyncUserName.value(), kUser);
    EXPECT_EQ(StoredAccount().password, "correct horse");
}

TEST_F(SyncTest, AConflictIsShownWithItsFieldAndSettledByTheVersionKept)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const RecordId there = IdsOf(*elsewhere.all()).front();
    elsewhere.change(there, {{Field::Title, L"The title from elsewhere"}});
    SyncElsewhere(elsewhere);

    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
    const RecordId here = IdsOf(*all).front();
    EditedRecord edited;
    edited.load(here);
    edited.setField(Field::Title, L"The title from here");
    edited.store();
    // Counted as none before the sync, which flags the conflict: the command is enabled once it has.
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), 0);
    sync(library);
    ASSERT_EQ(controllerOf(library).countSyncConflicts(), 1);
    EXPECT_EQ(controllerOf(library).conflictRecords()->GetCount(), 1);

    std::vector<Quillmark::SyncConflict> conflicts;
    Quillmark::SyncOutcome outcome;
    ASSERT_EQ(GetSyncService()->GetConflicts(*library.getUserDatabase(), StoredAccount(), {}, nullptr,
                                             conflicts, outcome),
              Status::Ok);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_THAT(conflicts.front().differing, ElementsAre(Field::Title));

    QString title, shownHere, shownThere;
    OnNextDialog<ResolveSyncConflictsDlg>([&](ResolveSyncConflictsDlg& dialog) {
        title = dialog.windowTitle();
        shownHere = QString::fromStdWString(
            dialog.record(DualRefItemViewsDialogBase::Left).field(Field::Title).text());
        shownThere = QString::fromStdWString(
            dialog.record(DualRefItemViewsDialogBase::Right).field(Field::Title).text());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("keepAll")->isEnabled());
        // Return where a field doesn't take it settles nothing.
        EXPECT_TRUE(dialog.findChild<QPushButton*>("skip")->isDefault());
        dialog.findChild<QPushButton*>("keepWeb")->click();
    });
    EXPECT_TRUE(run("references.resolveSyncConflicts", library.window()));
    EXPECT_EQ(title, "Resolve Sync Conflicts (1 of 1)");
    EXPECT_EQ(shownHere, "The title from here");
    EXPECT_EQ(shownThere, "The title from elsewhere");
    EXPECT_EQ(TextOf(here, Field::Title), "The title from elsewhere");
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), 0);

    // The settled version goes out with the sync that was queued, and both sides agree.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    SyncElsewhere(elsewhere);
    EXPECT_EQ(TextOf(there, Field::Title), "The title from elsewhere");
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 0);
}

// A reference edited here and then moved to the Trash, while it was edited elsewhere, is shown in conflict
// from the Trash with the server's version beside it, where Resolve Sync Conflicts passed over it and it
// stayed in conflict for good.
TEST_F(SyncTest, AConflictInTheTrashIsShownAndSettled)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const RecordId there = IdsOf(*elsewhere.all()).front();
    elsewhere.change(there, {{Field::Title, L"The title from elsewhere"}});
    SyncElsewhere(elsewhere);

    const auto database = library.getUserDatabase();
    CBasePtr<OVServices::IRecordList> all, trashed;
    ASSERT_EQ(database->GetAllRecords(all), Status::Ok);
    EditedRecord edited;
    edited.load(IdsOf(*all).front());
    edited.setField(Field::Title, L"The title from here");
    edited.store();
    ASSERT_EQ(database->MoveToTrash(*all, nullptr, trashed), Status::Ok);
    sync(library);
    ASSERT_EQ(controllerOf(library).countSyncConflicts(), 1);
    // The Sync Conflicts group holds it, as Resolve Sync Conflicts is on for it.
    EXPECT_THAT(IdsOf(*controllerOf(library).conflictRecords()), ElementsAre(IdsOf(*trashed).front()));

    QString title, heading, shownHere, shownThere;
    OnNextDialog<ResolveSyncConflictsDlg>([&](ResolveSyncConflictsDlg& dialog) {
        title = dialog.windowTitle();
        heading = dialog.findChild<QLabel*>("desktopLabel")->text();
        shownHere = QString::fromStdWString(
            dialog.record(DualRefItemViewsDialogBase::Left).field(Field::Title).text());
        shownThere = QString::fromStdWString(
            dialog.record(DualRefItemViewsDialogBase::Right).field(Field::Title).text());
        dialog.findChild<QPushButton*>("keepWeb")->click();
    });
    EXPECT_TRUE(run("references.resolveSyncConflicts", library.window()));
    EXPECT_EQ(title, "Resolve Sync Conflicts (1 of 1)");
    EXPECT_THAT(heading.toStdString(), HasSubstr("in the Trash"));
    EXPECT_EQ(shownHere, "The title from here");
    EXPECT_EQ(shownThere, "The title from elsewhere");
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), 0);
    EXPECT_EQ(TextOf(IdsOf(*trashed).front(), Field::Title), "The title from elsewhere");
}

// The window of a reference that a sync changes keeps what the user typed and hasn't saved, and shows the
// files that either side attached.
TEST_F(SyncTest, AReferenceWindowKeepsItsUnsavedEditsThroughASyncAndShowsBothSidesFiles)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const RecordId there = IdsOf(*elsewhere.all()).front();
    elsewhere.attach(there, elsewhere.folder().write("theirs.pdf", "%PDF-1.4 theirs"));
    SyncElsewhere(elsewhere);

    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
    const RecordId here = IdsOf(*all).front();
    auto& editors = *library.providers().find<IReferenceEditors>();
    editors.editReferences(*ListOf({here}));
    auto& editor = dynamic_cast<ReferenceEditor&>(*editors.getOpenRefWinCon(here));
    activate(editor.table().window());
    ASSERT_TRUE(editor.table().selectRowUsingFieldID(Field::Title, QMRefAutoCompleteText::kMaxLength, 0));
    QTest::keyClicks(QApplication::focusWidget(), " typed here");
    const TemporaryFolder mine;
    ASSERT_TRUE(editor.doDropPdf({mine.write("mine.pdf", "%PDF-1.4 mine")}));

    sync(library);
    EXPECT_THAT(TextOf(here, Field::FileAttachments), HasSubstr("theirs.pdf"));
    EXPECT_EQ(TextOf(here, Field::Title), "Title 1");
    const QMRecord shown = editors.getOpenRefWinCon(here)->record();
    EXPECT_EQ(shown.GetField(Field::Title).text(), L"Title 1 typed here");
    const std::wstring files = shown.GetField(Field::FileAttachments).text();
    EXPECT_THAT(files, HasSubstr(L"theirs.pdf"));
    EXPECT_THAT(files, HasSubstr(L"mine.pdf"));

    // Saved and synced, both reach the other side.
    ASSERT_TRUE(editors.getOpenRefWinCon(here)->saveIfChanged(SavePrompt::None));
    sync(library);
    SyncElsewhere(elsewhere);
    EXPECT_EQ(TextOf(there, Field::Title), "Title 1 typed here");
    EXPECT_THAT(TextOf(there, Field::FileAttachments), HasSubstr("theirs.pdf"));
    EXPECT_THAT(TextOf(there, Field::FileAttachments), HasSubstr("mine.pdf"));
}

// A library of `count` references, synced, whose first `conflicting` titles were then changed both here and
// elsewhere: they are in conflict after its next sync. Answers the library's references in their order.
std::vector<RecordId> SyncTest::launchInConflict(int count, int conflicting, TestLibrary& elsewhere)
{
    signInDirectly();
    ILibraryWindow& library = launchWith(count);
    alerts.answer(L"No");
    sync(library);
    alerts.takeTexts();
    SyncElsewhere(elsewhere);
    const auto titleOf = [](const RecordId& id) { return Common::UTF8ToWide(TextOf(id, Field::Title)); };
    const auto ordered = [](std::vector<RecordId> ids) {
        std::ranges::sort(ids, {}, [](const RecordId& id) { return TextOf(id, Field::Title); });
        return ids;
    };
    const std::vector<RecordId> there = ordered(IdsOf(*elsewhere.all()));
    for (int index = 0; index < conflicting; ++index)
        elsewhere.change(there[index], {{Field::Title, titleOf(there[index]) + L" from elsewhere"}});
    SyncElsewhere(elsewhere);
    CBasePtr<OVServices::IRecordList> all;
    EXPECT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
    const std::vector<RecordId> here = ordered(IdsOf(*all));
    for (int index = 0; index < conflicting; ++index) {
        EditedRecord edited;
        edited.load(here[index]);
        edited.setField(Field::Title, edited.field(Field::Title).text() + L" from here");
        edited.store();
    }
    sync(library);
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), conflicting);
    return here;
}

// A reference in conflict is a change of the library's that the server doesn't have, which waits for the user
// rather than for a sync: the close offers to sync only the changes beside it.
TEST_F(SyncTest, ChangesBesideAConflictAreOfferedToSyncAsTheLibraryCloses)
{
    TestLibrary elsewhere("Elsewhere");
    const std::vector<RecordId> ids = launchInConflict(2, 1, elsewhere);
    ILibraryWindow& library = *documents().frontDocument();
    const auto status = [&] {
        SyncStatusInfo info;
        EXPECT_TRUE(PopulateStatusSettings(controllerOf(library), info));
        return info[SyncStatusItem::Status];
    };
    const auto closeAsks = [&] {
        LibraryMayClose closing;
        library.messages().Send(closing);
        EXPECT_FALSE(closing.refused);
        return alerts.takeTexts();
    };
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 1);
    EXPECT_EQ(status(), L"Changes here to send");
    EXPECT_THAT(closeAsks(), testing::IsEmpty());

    EditedRecord edited;
    edited.load(ids[1]);
    edited.setField(Field::Title, L"Edited here alone");
    edited.store();
    EXPECT_EQ(controllerOf(library).countLocalChanges(), 2);
    alerts.answer(L"No");
    EXPECT_THAT(closeAsks(), ElementsAre(HasSubstr(L"changes that are not in your online library")));
}

// Conflicts are settled with the online library of the library that syncs: one that no longer does keeps
// them for when it syncs again.
TEST_F(SyncTest, ConflictsAreSettledOnlyInTheLibraryThatSyncs)
{
    TestLibrary elsewhere("Elsewhere");
    launchInConflict(1, 1, elsewhere);
    ILibraryWindow& first = *documents().frontDocument();
    EXPECT_TRUE(stateOf("references.resolveSyncConflicts", first.window()).enabled);

    ILibraryWindow& second = *documents().openLibrary([&] {
        libraries.push_back(std::make_unique<TestLibrary>("Second"));
        libraries.back()->close();
        return libraries.back()->path();
    }());
    alerts.answer(L"Yes");
    sync(second);
    alerts.takeTexts();
    ASSERT_TRUE(controllerOf(second).isSyncLibrary());
    EXPECT_EQ(controllerOf(first).countSyncConflicts(), 0);
    EXPECT_FALSE(stateOf("references.resolveSyncConflicts", first.window()).enabled);

    alerts.answer(L"Yes");
    sync(first);
    alerts.takeTexts();
    EXPECT_EQ(controllerOf(first).countSyncConflicts(), 1);
    EXPECT_TRUE(stateOf("references.resolveSyncConflicts", first.window()).enabled);
}

// Where the selection holds references in conflict, those alone are asked about; where it holds none, as
// the list always has a row selected, every one of the library is.
TEST_F(SyncTest, ResolveSyncConflictsTakesTheSelectedConflictsOrElseAll)
{
    TestLibrary elsewhere("Elsewhere");
    const std::vector<RecordId> ids = launchInConflict(3, 2, elsewhere);
    ILibraryWindow& library = *documents().frontDocument();
    const struct {
        std::vector<int> selected;
        QStringList titles;
        std::vector<std::string> shown;
    } cases[] = {
        {{2},
         {"Resolve Sync Conflicts (1 of 2)", "Resolve Sync Conflicts (2 of 2)"},
         {"Title 1 from here", "Title 2 from here"}},
        {{1, 2}, {"Resolve Sync Conflicts (1 of 1)"}, {"Title 2 from here"}},
        {{0, 1, 2},
         {"Resolve Sync Conflicts (1 of 2)", "Resolve Sync Conflicts (2 of 2)"},
         {"Title 1 from here", "Title 2 from here"}},
    };
    for (const auto& row : cases) {
        std::vector<RecordId> selected;
        for (const int index : row.selected)
            selected.push_back(ids[index]);
        library.selectRecords(*GetDatabaseService()->CreateRecordList(selected));
        ASSERT_EQ(library.selectedCount(), static_cast<int>(selected.size()));
        QStringList titles;
        std::vector<std::string> shown;
        std::function<void(ResolveSyncConflictsDlg&)> skip = [&](ResolveSyncConflictsDlg& dialog) {
            titles << dialog.windowTitle();
            shown.push_back(
                Common::ToUTF8(dialog.record(DualRefItemViewsDialogBase::Left).field(Field::Title).text()));
            if (titles.size() < row.titles.size())
                OnNextDialog<ResolveSyncConflictsDlg>(skip);
            dialog.findChild<QPushButton*>("skip")->click();
        };
        OnNextDialog<ResolveSyncConflictsDlg>(skip);
        EXPECT_TRUE(run("references.resolveSyncConflicts", library.window()));
        EXPECT_EQ(titles, row.titles);
        std::ranges::sort(shown);
        EXPECT_EQ(shown, row.shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    }
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), 2);
}

// A choice that can't be stored is told, and its conflict is shown again rather than taken as settled.
TEST_F(SyncTest, KeepAllStopsAtAConflictItCouldNotSettleAndShowsItAgain)
{
    TestLibrary elsewhere("Elsewhere");
    const std::vector<RecordId> ids = launchInConflict(2, 2, elsewhere);
    ILibraryWindow& library = *documents().frontDocument();
    library.selectRecords(*GetDatabaseService()->CreateRecordList(ids));

    std::vector<Quillmark::SyncConflict> conflicts;
    Quillmark::SyncOutcome outcome;
    ASSERT_EQ(GetSyncService()->GetConflicts(*library.getUserDatabase(), StoredAccount(), {}, nullptr,
                                             conflicts, outcome),
              Status::Ok);
    ASSERT_EQ(conflicts.size(), 2u);
    QStringList titles;
    OnNextDialog<ResolveSyncConflictsDlg>([&](ResolveSyncConflictsDlg& dialog) {
        titles << dialog.windowTitle();
        // Tab reaches every control, Keep All too.
        EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty());
        // Meanwhile the second is settled elsewhere, so keeping it fails.
        ASSERT_EQ(GetSyncService()->KeepVersion(*library.getUserDatabase(), conflicts[1].record, nullptr),
                  Status::Ok);
        OnNextDialog<ResolveSyncConflictsDlg>([&](ResolveSyncConflictsDlg& again) {
            titles << again.windowTitle();
            again.findChild<QPushButton*>("skip")->click();
        });
        dialog.findChild<QAction*>("keepAllWeb")->trigger();
    });
    alerts.answer(L"OK");
    EXPECT_TRUE(run("references.resolveSyncConflicts", library.window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"could not be stored")));
    EXPECT_EQ(titles, QStringList({"Resolve Sync Conflicts (1 of 2)", "Resolve Sync Conflicts (2 of 2)"}));
    RecordId first;
    ASSERT_EQ(library.getUserDatabase()->GetRecordID(conflicts[0].record, first), Status::Ok);
    EXPECT_THAT(TextOf(first, Field::Title), HasSubstr("from elsewhere"));
    EXPECT_EQ(controllerOf(library).countSyncConflicts(), 0);
}

TEST_F(SyncTest, TheGroupsPaneShowsTheSetsThatASyncBrings)
{
    signInDirectly();
    TestLibrary elsewhere("Elsewhere");
    CBasePtr<OVServices::IGroups> groups;
    ASSERT_EQ(elsewhere->GetGroups(groups), Status::Ok);
    CBasePtr<OVServices::IGroup> reading;
    ASSERT_EQ(groups->CreateGroup("Reading", OVServices::GroupType::Plain, nullptr, reading), Status::Ok);
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*groups, {"set-a", "Chapters", {reading->GetID()}}), Status::Ok);
    SyncElsewhere(elsewhere);

    ILibraryWindow& library = launchWith(0, "Laptop");
    const auto* pane = library.providers().find<ILibraryGroups>();
    const auto shown = [pane] {
        std::map<std::wstring, std::vector<std::wstring>> sets;
        for (const GroupSetInfo& set : pane->groupSets())
            for (const GroupInfo& group : set.groups)
                sets[set.isUserSet ? set.name : L"(unfiled)"].push_back(group.name);
        return sets;
    };
    sync(library);
    EXPECT_THAT(shown(), ElementsAre(testing::Pair(L"Chapters", ElementsAre(L"Reading"))));

    // One that the other side deletes leaves the pane, and its group stays unfiled.
    ASSERT_EQ(GetGroupsExtension()->DeleteSet(*groups, "set-a"), Status::Ok);
    SyncElsewhere(elsewhere);
    sync(library);
    EXPECT_THAT(shown(), ElementsAre(testing::Pair(L"(unfiled)", ElementsAre(L"Reading"))));
}

TEST_F(SyncTest, TheStatusCountsBothSidesAndTheBytesOfTheFilesOnline)
{
    signInDirectly();
    libraries.push_back(std::make_unique<TestLibrary>("Counted"));
    TestLibrary& counted = *libraries.back();
    const std::vector<QMRecord> records{MakeRecord({{Field::Title, L"One"}}),
                                        MakeRecord({{Field::Title, L"Two"}})};
    const auto ids = IdsOf(*counted.addAll(records));
    counted.attach(ids[0], counted.folder().write("mega.pdf", "%PDF-1.4\n" + std::string(1048576 - 9, '0')));
    // A figure is counted among the attached files on both sides, as the service counts it.
    CBasePtr<Quillmark::IImageCollection> figures;
    ASSERT_EQ(GetDatabaseExtension()->GetImageCollection(*counted, figures), Status::Ok);
    std::string figure;
    ASSERT_EQ(figures->AddFigure(counted.folder().write("plot.png", "\x89PNG\r\n\x1a\n plot").utf8(), figure),
              Status::Ok);
    counted.change(ids[1], {{Field::Figure, Common::UTF8ToWide(figure)}});
    CBasePtr<OVServices::IGroups> groups;
    ASSERT_EQ(counted->GetGroups(groups), Status::Ok);
    CBasePtr<OVServices::IGroup> reading;
    ASSERT_EQ(groups->CreateGroup("Reading", OVServices::GroupType::Plain, ListOf({ids[1]}).get(), reading),
              Status::Ok);
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*groups, {"set-a", "Chapters", {reading->GetID()}}), Status::Ok);
    counted.close();
    launch({counted.path()});
    ILibraryWindow& library = *documents().frontDocument();
    alerts.answer(L"No");
    sync(library);
    alerts.takeTexts();

    SyncStatusInfo info;
    ASSERT_TRUE(PopulateStatusSettings(controllerOf(library), info));
    using Item = SyncStatusItem;
    const std::pair<Item, std::wstring> expected[] = {
        {Item::LocalReferences, L"2"},
        {Item::LocalGroups, L"1"},
        {Item::LocalGroupSets, L"1"},
        {Item::LocalFiles, L"2"},
        {Item::ServerReferences, L"2"},
        {Item::ServerGroups, L"1"},
        {Item::ServerGroupSets, L"1"},
        {Item::ServerFiles, L"2 (1.00 MB)"},
        // Counts of thousands are written as every count is shown.
        {Item::ReferenceLimit, countText(100000) + L" (" + countText(99998) + L" remaining)"},
        {Item::GroupLimit, countText(5000) + L" (" + countText(4999) + L" remaining)"}};
    for (const auto& [item, text] : expected)
        EXPECT_EQ(info[item], text) << static_cast<int>(item);
    EXPECT_EQ(info[Item::Status], L"In sync");
    EXPECT_NE(countText(100000), L"100000") << "the locale has no separators of thousands";

    // A file that the server holds and the library lacks, with nothing left to take in, as a sync that went
    // wrong left it: that isn't in sync.
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((server.data() / "sync.sqlite").utf8().c_str(), &store), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(store,
                           "INSERT INTO items (account, guid, kind, usn, expunged, name, owner, size)"
                           " SELECT account, 'lost-file', 'file', 0, 0, 'lost.pdf', guid, 9 FROM items"
                           " WHERE kind = 'reference' LIMIT 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(store);
    info.clear();
    ASSERT_TRUE(PopulateStatusSettings(controllerOf(library), info));
    EXPECT_EQ(info[Item::ServerFiles].substr(0, 2), L"3 ");
    EXPECT_EQ(info[Item::Status], L"Not in sync: the counts here and online differ");
}

// A file that the server sent for another than it listed is not stored, and the user is told why: in the
// alert of a sync that they started, and on Sync Status, also after a sync that ran by itself.
TEST_F(SyncTest, AFileRefusedForWhatTheServerListedIsToldWithWhatCame)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const std::string bytes = "%PDF-1.4 " + std::string(1'000, 'p');
    elsewhere.attach(IdsOf(*elsewhere.all()).front(), elsewhere.folder().write("paper.pdf", bytes));
    SyncElsewhere(elsewhere);
    const QStringList stored = QDir(server.data().qstring() + "/files").entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    const CPath onServer(server.data().qstring() + "/files/" + stored.front());
    ASSERT_TRUE(CFileUtils::write(onServer, std::string(bytes).replace(9, 4, "evil")));

    const std::wstring why =
        L"“paper.pdf” was not stored: the online sync service listed it with the checksum ";
    alerts.answer(L"OK");
    sync(library);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::AllOf(
                    testing::StartsWith(L"The sync is complete, but 1 item could not be stored"),
                    HasSubstr(L"sync.\n\n" + why))));
    const auto status = [&] {
        SyncStatusInfo info;
        EXPECT_TRUE(PopulateStatusSettings(controllerOf(*documents().frontDocument()), info));
        return std::pair(info[SyncStatusItem::ErrorCode], info[SyncStatusItem::ErrorMessage]);
    };
    EXPECT_EQ(status().first, L"Client.Error.FileMismatch");
    EXPECT_THAT(status().second, testing::StartsWith(why));

    // The sync that opening the library starts shows no alert, and Sync Status tells what it refused.
    const CPath path = libraries.back()->path();
    end();
    strSyncLastError = L"";
    strSyncLastErrorMessage = L"";
    launch({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strSyncLastError.value().empty(); }, 120000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !controllerOf(*documents().frontDocument()).isSyncing(); }, 120000));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_THAT(status().second, testing::StartsWith(why));

    // Once the server has the bytes it lists, the file comes and the status is clear.
    ASSERT_TRUE(CFileUtils::write(onServer, bytes));
    sync(*documents().frontDocument());
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(status().first, L"");
}

// The library that syncs, opened without its data folder, which the user lets it make anew: the sync notes
// that the folder was replaced, and its next run takes the library's files from the server again.
// A file that the disk can't take is told as the disk's failure, and Sync Status names it so.
TEST_F(SyncTest, AFileTheDiskCannotTakeIsToldAsTheDisks)
{
    TestLibrary elsewhere("Elsewhere");
    ILibraryWindow& library = launchSyncedWith(elsewhere);
    const std::string bytes = "%PDF-1.4 " + std::string(4 << 20, 'p');
    elsewhere.attach(IdsOf(*elsewhere.all()).front(), elsewhere.folder().write("large.pdf", bytes));
    SyncElsewhere(elsewhere);
    const auto status = [&] {
        SyncStatusInfo info;
        EXPECT_TRUE(PopulateStatusSettings(controllerOf(library), info));
        return std::pair(info[SyncStatusItem::ErrorCode], info[SyncStatusItem::ErrorMessage]);
    };

    const std::wstring why = L"“large.pdf” was not stored: it could not be written to the disk (" +
                             Common::UTF8ToWide(std::generic_category().message(EFBIG)) + L").";
    alerts.answer(L"OK");
    std::optional<FileSizeLimit> full(std::in_place, 1 << 20);
    sync(library);
    full.reset();
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(testing::AllOf(
                    testing::StartsWith(L"The sync is complete, but 1 item could not be stored"),
                    HasSubstr(L"sync.\n\n" + why))));
    EXPECT_EQ(status().first, L"Client.Error.FileUnwritable");
    EXPECT_THAT(status().second, testing::StartsWith(why));

    sync(library);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(status().first, L"");
}

TEST_F(SyncTest, ALibraryWhoseDataFolderWasMadeAnewTakesItsFilesFromTheServerAgain)
{
    signInDirectly();
    libraries.push_back(std::make_unique<TestLibrary>("Rebuilt"));
    TestLibrary& rebuilt = *libraries.back();
    const RecordId id = rebuilt.add({{Field::Title, L"Paper"}});
    rebuilt.attach(id, rebuilt.folder().write("paper.pdf", "%PDF-1.4 paper"));
    rebuilt.close();
    launch({rebuilt.path()});
    alerts.answer(L"No");
    sync(*documents().frontDocument());
    alerts.takeTexts();
    end();
    ASSERT_TRUE(QDir(rebuilt.folder().path().qstring() + "/Rebuilt.Data").removeRecursively());

    alerts.answer(L"Open");
    launch({rebuilt.path()});
    ASSERT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"is missing")));
    EXPECT_EQ(strSyncLastError.value(), L"Client.DataFolder.Replaced");
    ILibraryWindow& library = *documents().frontDocument();
    const auto fileOf = [&] {
        CBasePtr<OVServices::IRecordList> all;
        EXPECT_EQ(library.getUserDatabase()->GetAllRecords(all), Status::Ok);
        CBasePtr<Quillmark::IPdfCollection> collection;
        EXPECT_EQ(GetDatabaseExtension()->GetPdfCollection(*library.getUserDatabase(), collection),
                  Status::Ok);
        return CPath(collection->GetLinks(TextOf(all->GetRecordID(0), Field::FileAttachments)).at(0).path);
    };
    EXPECT_FALSE(fileOf().exists());
    // A sync that the opening started goes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controllerOf(library).isSyncing(); }, 120000));
    sync(library);
    EXPECT_EQ(CFileUtils::read(fileOf()), "%PDF-1.4 paper");
    EXPECT_TRUE(strSyncLastError.value().empty());
}

// The lines of the popover, with "(rule)" for the rule between blocks.
QStringList LinesOf(const ActivityPopover& popover)
{
    QStringList lines;
    for (int row = 0; row < popover.list().topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = popover.list().topLevelItem(row);
        lines << (popover.list().itemWidget(item, 0) ? QString("(rule)") : item->text(0));
    }
    return lines;
}

TEST_F(SyncTest, TheActivityTellsWhatTheOnlineFeedSays)
{
    signInDirectly();
    libraries.push_back(std::make_unique<TestLibrary>("Fed"));
    TestLibrary& fed = *libraries.back();
    const std::vector<QMRecord> records{MakeRecord({{Field::Title, L"One"}}),
                                        MakeRecord({{Field::Title, L"Two"}})};
    const auto ids = IdsOf(*fed.addAll(records));
    fed.attach(ids[0], fed.folder().write("one.pdf", "%PDF-1.4 one"));
    CBasePtr<OVServices::IGroups> groups;
    ASSERT_EQ(fed->GetGroups(groups), Status::Ok);
    CBasePtr<OVServices::IGroup> reading, rated, both;
    ASSERT_EQ(groups->CreateGroup("Reading", OVServices::GroupType::Plain, ListOf({ids[1]}).get(), reading),
              Status::Ok);
    ASSERT_EQ(groups->CreateGroup("Rated", OVServices::GroupType::Smart, nullptr, rated), Status::Ok);
    ASSERT_EQ(rated->SetRule("SEARCH", "<QMQuery>rated</QMQuery>"), Status::Ok);
    ASSERT_EQ(groups->CreateGroup("Both", OVServices::GroupType::Combined, nullptr, both), Status::Ok);
    ASSERT_EQ(both->SetRule("SET_SEARCH", "<set><group>" + reading->GetID() + "</group></set>"), Status::Ok);
    ASSERT_EQ(GetGroupsExtension()->WriteSet(*groups, {"set-a", "Chapters", {reading->GetID()}}), Status::Ok);
    fed.close();
    launch({fed.path()});
    ILibraryWindow& library = *documents().frontDocument();
    EXPECT_FALSE(stateOf("file.activityFeed", library.window()).enabled);
    alerts.answer(L"No");
    sync(library);
    alerts.takeTexts();
    auto* pane = library.providers().find<ILibraryGroups>();
    ASSERT_TRUE(pane->deleteGroup(both->GetID()));
    sync(library);

    std::vector<Quillmark::SyncActivity> feed;
    ASSERT_EQ(GetSyncService()->GetActivities(*library.getUserDatabase(), feed), Status::Ok);
    // What the online library's feed holds, by object type and action, and the line each gives.
    const std::map<std::pair<unsigned, unsigned>, QString> expected = {
        {{1, 1}, "reader@example.invalid added 1 new reference"},
        {{4, 1}, "reader@example.invalid added 1 attachment"},
        {{8, 1}, "reader@example.invalid created a new Group \"Reading\""},
        {{32, 1}, "reader@example.invalid created a new Smart Group \"Rated\""},
        {{64, 1}, "reader@example.invalid created a new Combo Group \"Both\""},
        {{16, 1}, "reader@example.invalid created a new Group Set \"Chapters\""},
        {{64, 4}, "reader@example.invalid deleted the Combo Group \"Both\""},
    };
    std::multiset<std::pair<unsigned, unsigned>> kinds;
    for (const Quillmark::SyncActivity& entry : feed)
        kinds.insert({entry.type, entry.action});
    EXPECT_EQ(kinds.count({1, 1}), 2u);
    for (const auto& [kind, line] : expected)
        EXPECT_TRUE(kinds.contains(kind)) << kind.first << "/" << kind.second;

    ASSERT_TRUE(run("file.activityFeed", library.window()));
    auto* popover = library.window()->findChild<ActivityPopover*>();
    ASSERT_NE(popover, nullptr);
    const QStringList lines = LinesOf(*popover);
    // Each entry under the header of its time, newest first; a rule above every header but the first. The two
    // new references, in a row, are one line.
    QStringList wanted;
    QString time = ActivityPopover::Header(0);
    for (std::size_t index = 0; index < feed.size(); ++index) {
        const Quillmark::SyncActivity& entry = feed[index];
        if (ActivityPopover::Header(entry.date) != time) {
            if (time != ActivityPopover::Header(0))
                wanted << "(rule)";
            time = ActivityPopover::Header(entry.date);
            wanted << time;
        }
        const bool continues = index > 0 && feed[index - 1].type == entry.type &&
                               feed[index - 1].action == entry.action &&
                               ActivityPopover::Header(feed[index - 1].date) == time;
        if (entry.type == 1 && entry.action == 1)
            wanted << (continues ? (wanted.removeLast(), "reader@example.invalid added 2 new references")
                                 : expected.at({1, 1}));
        else if (!continues)
            wanted << expected.at({entry.type, entry.action});
    }
    EXPECT_EQ(lines.join('|').toStdString(), wanted.join('|').toStdString());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_THAT(lines.front().toStdString(),
                testing::MatchesRegex(
                    "as of [A-Z][a-z]+day, [A-Z][a-z]+ [0-9]+, [0-9]{4} at [0-9]{1,2}:[0-9]{2} (AM|PM)"));
    popover->close();
}

TEST(SyncActivityTest, SaysWhoDidWhatToWhich)
{
    using Activity = Quillmark::SyncActivity;
    const std::pair<Activity, std::wstring> cases[] = {
        {{.userName = "Ann", .type = 1, .action = 1, .count = 3}, L"Ann added 3 new references"},
        {{.userName = "Ann", .type = 1, .action = 1, .count = 1}, L"Ann added 1 new reference"},
        {{.userName = "Ann", .type = 1, .action = 2, .count = 1}, L"Ann modified 1 reference"},
        {{.userName = "Ann", .type = 1, .action = 4, .count = 2}, L"Ann deleted 2 references"},
        {{.userName = "Ann", .type = 1, .action = 8, .count = 1}, L"Ann moved 1 reference to the Trash"},
        {{.userName = "Ann", .type = 1, .action = 32, .count = 4},
         L"Ann restored 4 references from the Trash"},
        {{.userName = "Bo", .type = 2, .action = 1, .count = 1}, L"Bo added 1 figure"},
        {{.userName = "Bo", .type = 4, .action = 2, .count = 2}, L"Bo modified 2 attachments"},
        {{.userName = "Bo", .type = 4, .action = 4, .count = 1}, L"Bo deleted 1 attachment"},
        {{.userName = "Bo", .name = "Methods", .type = 8, .action = 1, .count = 1},
         L"Bo created a new Group \"Methods\""},
        {{.userName = "Bo", .name = "Methods", .type = 8, .action = 2, .count = 1},
         L"Bo modified the Group \"Methods\""},
        {{.userName = "Bo", .name = "Rated", .type = 32, .action = 4, .count = 1},
         L"Bo deleted the Smart Group \"Rated\""},
        {{.userName = "Bo", .name = "Both", .type = 64, .action = 4, .count = 3},
         L"Bo deleted 3 Combo Groups"},
        {{.userName = "Cy", .name = "Thesis", .type = 16, .action = 1, .count = 1},
         L"Cy created a new Group Set \"Thesis\""},
        {{.userName = "Cy", .name = "Thesis", .type = 16, .action = 1, .count = 3},
         L"Cy created 3 Group Sets"},
        {{.userName = "Cy", .name = "Thesis", .type = 16, .action = 4, .count = 1},
         L"Cy deleted the Group Set \"Thesis\""},
        {{.userName = "Cy", .name = "Chapters", .type = 16, .action = 2, .count = 1},
         L"Cy renamed a Group Set to \"Chapters\""},
        {{.userName = "Di", .type = 128, .action = 16, .count = 2}, L"Di joined the shared library"},
        {{.userName = "Di", .type = 128, .action = 1, .count = 1},
         L"Di invited people to the shared library"},
        // Combinations that have no sentence.
        {{.userName = "Di", .type = 2, .action = 8, .count = 1}, L""},
        {{.userName = "Di", .type = 8, .action = 32, .count = 1}, L""},
        {{.userName = "Di", .type = 16, .action = 8, .count = 1}, L""},
        {{.userName = "Di", .type = 128, .action = 4, .count = 1}, L""},
        {{.userName = "Di", .type = 3, .action = 1, .count = 1}, L""},
    };
    for (const auto& [activity, sentence] : cases)
        EXPECT_EQ(ActivityDisplay::Sentence(activity), sentence) << activity.type << "/" << activity.action;
}

// Its lines show whole at a large font too, where the popover kept its pixels and cut each line short.
TEST(SyncActivityTest, ShowsItsLinesWholeAtAnyFont)
{
    std::optional<ApplicationFont> font;
    for (const int pixels : {0, 22}) {
        if (pixels)
            font.emplace(pixels);
        QWidget window;
        window.resize(200, 100);
        window.show();
        auto* popover = new ActivityPopover({{.userName = "ann@example.org",
                                              .name = "My Groups",
                                              .type = 16,
                                              .action = 1,
                                              .date = 1767000000000,
                                              .count = 1}},
                                            nullptr, &window);
        popover->popUpFrom(window, "file.activityFeed");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        const QTreeWidget& list = popover->list();
        const QAbstractItemView& lines = list;
        EXPECT_GE(list.viewport()->width(), lines.sizeHintForColumn(0)) << pixels;
        EXPECT_EQ(list.iconSize().height(), IconSideBeside(list.fontMetrics())) << pixels;
        EXPECT_TRUE(popover->screen()->availableGeometry().contains(popover->frameGeometry())) << pixels;
        popover->close();
    }
}

TEST(SyncActivityTest, BlocksEntriesByTheirTimeAndKeepsThoseItCannotWord)
{
    const std::uint64_t later = 1767000000000, earlier = 1766990000000;
    ActivityPopover popover({{.userName = "Ann", .type = 1, .action = 1, .date = 0, .count = 1},
                             {.userName = "Ann", .type = 8, .action = 2, .date = later, .count = 2},
                             {.userName = "Ann", .type = 2, .action = 8, .date = later, .count = 1},
                             // Within the minute that the header shows: in its block.
                             {.userName = "Ann", .type = 1, .action = 2, .date = later + 30000, .count = 3},
                             {.userName = "Bo", .type = 128, .action = 16, .date = earlier, .count = 1}},
                            nullptr, nullptr);
    const QStringList wanted{"Ann added 1 new reference",      ActivityPopover::Header(later),
                             "Ann modified 2 Groups",          "Format Error",
                             "Ann modified 3 references",      "(rule)",
                             ActivityPopover::Header(earlier), "Bo joined the shared library"};
    EXPECT_EQ(LinesOf(popover).join('|').toStdString(), wanted.join('|').toStdString());
    for (int row = 0; row < popover.list().topLevelItemCount(); ++row)
        EXPECT_FALSE(popover.list().topLevelItem(row)->flags() & Qt::ItemIsSelectable) << row;
    // Whole seconds, as the time was given in milliseconds.
    EXPECT_EQ(ActivityPopover::Header(later + 999), ActivityPopover::Header(later));
    // The hour of a twelve-hour clock, as AM or PM says.
    const std::pair<QTime, const char*> times[] = {
        {{0, 5}, "at 12:05 AM"}, {{9, 5}, "at 9:05 AM"}, {{12, 0}, "at 12:00 PM"}, {{16, 47}, "at 4:47 PM"}};
    for (const auto& [time, shown] : times) {
        const QDateTime at(QDate(2026, 12, 29), time);
        EXPECT_EQ(ActivityPopover::Header(static_cast<std::uint64_t>(at.toMSecsSinceEpoch())).toStdString(),
                  std::string("as of Tuesday, December 29, 2026 ") + shown);
    }
    const std::pair<unsigned, const char*> icons[] = {
        {1, "x-office-document"}, {2, "insert-image"},        {4, "mail-attachment"},
        {8, "group-plain"},       {16, "activity-group-set"}, {32, "group-smart"},
        {64, "group-combined"},   {128, "group-shared"},      {3, "document-new"}};
    for (const auto& [type, icon] : icons) {
        EXPECT_STREQ(ActivityPopover::IconOf(type), icon);
        EXPECT_FALSE(LoadIcon(icon).isNull()) << icon;
    }
}

// The greyed lines, as the headers of the times, take the colour of a theme that the desktop turns to while
// the popover is up, where they kept that of the theme it opened in.
TEST(SyncActivityTest, GreyLinesFollowAChangeOfTheme)
{
    ActivityPopover popover({{.userName = "Ann", .type = 1, .action = 1, .date = 1767000000000, .count = 1}},
                            nullptr, nullptr);
    QTreeWidgetItem* header = popover.list().topLevelItem(0);
    ASSERT_EQ(header->text(0), ActivityPopover::Header(1767000000000));
    QPalette dark = popover.palette();
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 113, 115));
    popover.setPalette(dark); // as a change of the application's reaches its windows
    for (int row = 0; row < popover.list().topLevelItemCount(); ++row)
        EXPECT_EQ(popover.list().topLevelItem(row)->foreground(0).color(), QColor(110, 113, 115)) << row;
}

TEST(SyncStatusPageTest, FormatsSizes)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"0", L"0"},
        {L"1", L"0 KB"},
        {L"1536", L"2 KB"},
        {L"1048575", L"1024 KB"},
        {L"1048576", L"1.00 MB"},
        {L"1073741824", L"1.00 GB"},
        {L"", L"Unknown"},
        {L"lots", L"Unknown"},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(FormatSize(bytes), shown) << QString::fromStdWString(bytes).toStdString();
    EXPECT_EQ(FormatSyncTime(0), L"Never");
}

TEST(SyncStatusPageTest, CopiesTheRowsSectionBySection)
{
    SyncStatusController dialog({{SyncStatusItem::LastSync, L"Today"}, {SyncStatusItem::Permission, L""}},
                                nullptr);
    const QStringList lines = dialog.text().split('\n');
    EXPECT_EQ(lines.front(), "Sync Details");
    EXPECT_EQ(lines[1], "Last Sync: Today");
    EXPECT_EQ(lines[2], "Status: Unknown");
    EXPECT_EQ(lines.count(""), 4); // One before each later section, and the end of the last line.
    EXPECT_EQ(lines[lines.size() - 2], "   ");
}

// Every value shows whole, at a large font too, where the window kept the height of a single line for each
// and cut off the second line of a date that wrapped, and of an error's message.
TEST(SyncStatusPageTest, ShowsEveryValueWholeAtAnyFont)
{
    std::optional<ApplicationFont> font;
    for (const int pixels : {0, 22}) {
        if (pixels)
            font.emplace(pixels);
        SyncStatusController dialog(
            {{SyncStatusItem::LastSync, L"Wednesday, 29 September 2027 13:39:08 Coordinated Universal Time"},
             {SyncStatusItem::ErrorCode, L"12"},
             {SyncStatusItem::ErrorMessage,
              L"Quillmark could not connect to the online sync service. This may be due to a temporary "
              L"Internet or server error. Please try again."},
             {SyncStatusItem::ReferenceLimit, L"100,000 (99,800 remaining)"}},
            nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString() << " at " << pixels;
        }
        EXPECT_LE(dialog.frameGeometry().width(), dialog.screen()->availableSize().width()) << pixels;
        EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty());
        dialog.reject();
    }
}

TEST(SyncStatusPageTest, ReturnClosesItWithoutAskingForHelp)
{
    SyncStatusController dialog({{SyncStatusItem::LastSync, L"Today"}}, nullptr);
    QTimer::singleShot(0, [&] {
        // The values take no focus: what has it is what Return presses, unless it is a button.
        QWidget* focused = dialog.focusWidget();
        EXPECT_EQ(focused, dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        if (focused)
            QTest::keyClick(focused, Qt::Key_Return);
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

} // namespace
