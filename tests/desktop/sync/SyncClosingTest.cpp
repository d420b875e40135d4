/*
 * Closes a library or the whole program from inside the event loop of a dialog that the sync has
 * put up, and checks that the close goes through. Each test hooks the next dialog, starts the
 * command that leads to it and runs the program's loop, with a guard that ends the process if that
 * loop doesn't return. The checks come after the loop: whether the dialog is gone, how many
 * libraries are still open, and what the reopened library file holds. The middle test has a second
 * library refuse the quit, then closes the syncing library to see that it still asks its own
 * question. The stored account outlives a fixture, so the fixtures set it again on the way out.
 */
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/DatabaseProperty.h"
#include "services/IDatabaseExtension.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/sync/LoopbackSyncServer.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/ProgramLoop.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>

#include <gmock/gmock.h>

using OVServices::DatabaseProperty;

namespace {

// Each value but Backup needs a setup of its own in the test body: SignIn leaves the account
// unstored, MergeLibrary sets the preferences, ForgetAccount a database property, and SignInAgain
// restarts the server. Backup is what a stored account and a fresh library lead to.
enum class Question { SignIn, MergeLibrary, Backup, ForgetAccount, SignInAgain };
// With two libraries launched, these leave 0, 1 and 2 of them open, in this order.
enum class Closing { Quit, CloseLibrary, Terminate };

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct Case {
    const char* name;
    Question question;
    Closing closing;
};

// What the test looks for is a wait that never returns: this ends the test instead, from within that wait.
// `stop` ends what would outlive the test.
class HangGuard {
public:
    // The timer fires in whichever event loop is running, so it also gets through when a nested
    // loop is the one that is stuck.
    explicit HangGuard(std::function<void()> stop)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [stop = std::move(stop)] {
            // _Exit runs no destructors and flushes no streams. The failure is therefore recorded
            // first, the server stopped by hand, and the output flushed last.
            ADD_FAILURE() << "The close waits for ever.";
            stop();
            std::fflush(stdout);
            std::_Exit(EXIT_FAILURE);
        });
        // 30 seconds. Destroying the guard destroys the timer, which calls it off, so a guard's
        // scope should hold just the loop it watches.
        m_timer.start(30'000);
    }

private:
    QTimer m_timer;
};

// Drops the status and gives back the text alone, which starts out empty.
std::string Property(OVServices::IDatabase& database, DatabaseProperty property)
{
    std::string value;
    (void)GetDatabaseExtension()->GetDatabaseProperty(database, property, value);
    return value;
}

class SyncClosingTest : public ApplicationTest, public testing::WithParamInterface<Case> {
protected:
    // Set before as well as after, so that an account left by an earlier test doesn't decide which
    // question comes up.
    SyncClosingTest() { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }
    ~SyncClosingTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    // Does what the case's user does once the question is up, from within the question's own loop.
    void close(ILibraryWindow& library)
    {
        switch (GetParam().closing) {
        case Closing::Quit:
            // Run from the other library's window, as the question belongs to the syncing one. It
            // needs m_other, which the test sets before the launch.
            EXPECT_TRUE(run("file.quit", documents().documentForFileName(m_other)->window()));
            break;
        case Closing::CloseLibrary: (void)documents().closeDocument(library); break;
        // raise() returns only after a handler for the signal has run, so the handling starts
        // within the question's loop.
        case Closing::Terminate: std::raise(SIGTERM); break;
        }
    }

    LoopbackSyncServer server;
    CPath m_other;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages in place
// of the bytes of the struct.
void PrintTo(const Case& given, std::ostream* out)
{
    *out << given.name;
}

} // namespace

TEST_P(SyncClosingTest, DeclinesTheQuestionThatIsUpAndClosesOnceTheRunHasStopped)
{
    const Case& given = GetParam();
    if (given.question != Question::SignIn)
        ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(L"reader@example.invalid", L"correct horse"));
    // The preferences name a library that is neither of the two opened here, so the account looks
    // bound to a third one.
    if (given.question == Question::MergeLibrary) {
        Common::Preferences::strSyncLibraryPath = L"/elsewhere/Bound.qmk";
        Common::Preferences::strSyncLibraryID = L"another-library";
    }
    TestLibrary thesis("Thesis");
    for (const wchar_t* title : {L"One", L"Two", L"Three"})
        thesis.add({{Field::Title, title}});
    thesis.close();
    TestLibrary other("Other"); // The window that the user quits from.
    other.close();
    m_other = other.path();
    launch({thesis.path(), other.path()});
    ILibraryWindow& library = *documents().documentForFileName(thesis.path());
    // The count that the reopened file has to match at the end.
    ASSERT_EQ(library.getUserDatabase()->GetRecordCount(), 3);
    // Written to the open database before the sync starts, so that the sync finds an account other
    // than the stored one.
    if (given.question == Question::ForgetAccount)
        ASSERT_EQ(GetDatabaseExtension()->SetDatabaseProperty(
                      *library.getUserDatabase(), DatabaseProperty::SyncUserId, "another-account"),
                  Status::Ok);
    // The restart comes before the sync command, so its first contact is with the server that
    // reports the registration error.
    if (given.question == Question::SignInAgain)
        server.restart({"--registration-errors", "1"});

    // Real dialogs, each in its own loop, and the loop of the program, which ends as the program's does.
    const ScopedAlertPresenter dialogs(RunAlertDialog);
    // Queued, so that exit() runs from an event loop once the code that emitted the signal has
    // returned, not in the midst of it.
    QObject::connect(
        &application(), &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
        Qt::QueuedConnection);
    // Turns null if the dialog is deleted, so the check after the loop can accept a deleted dialog
    // as well as a hidden one.
    QPointer<QDialog> question;
    QString shown;
    // The question takes the place of the progress window, which isn't one.
    OnNextDialog([&](QDialog& asking) {
        // The texts are gathered before the close, since the dialog and its labels may be gone
        // after it.
        question = &asking;
        for (const QLabel* label : asking.findChildren<QLabel*>())
            shown += label->text();
        close(library);
    });
    // Closing the library alone ends no program: the loop ends once it has closed.
    const QObject closing;
    // The local object is the connection's context: when it goes out of scope the connection goes
    // too, and with it a lambda that refers to locals. For a quit the first condition is false, so
    // the loop runs on until the program reports that it has terminated. For a single close, one
    // library out of two is left, and the loop ends.
    QObject::connect(&documents(), &QMDocumentController::libraryClosed, &closing, [&] {
        if (given.closing == Closing::CloseLibrary && documents().libraryDocuments().size() == 1)
            QApplication::exit();
    });
    ASSERT_TRUE(run("tools.sync", library.window()));
    {
        const HangGuard guard([&] { server.stop(); });
        RunProgramLoop();
    }
    const char* asked =
        given.question == Question::Backup          ? "This library has not been synced before"
        : given.question == Question::ForgetAccount ? "last synced with another online account"
        : given.question == Question::MergeLibrary  ? "Another library is synced with your"
        : given.question == Question::SignInAgain   ? "asks for your account to be registered again"
                                                    : "Sign in with the e-mail address";
    EXPECT_THAT(shown.toStdString(), testing::HasSubstr(asked));
    EXPECT_TRUE(question.isNull() || !question->isVisible()) << "The question is still up.";
    // SIGTERM ends the loop with both libraries still open, closing the one leaves the other, and
    // a quit closes both.
    const std::size_t open = given.closing == Closing::Terminate      ? 2
                             : given.closing == Closing::CloseLibrary ? 1
                                                                      : 0;
    EXPECT_EQ(documents().libraryDocuments().size(), open);
    EXPECT_TRUE(alerts.takeTexts().empty()) << "Nothing more is asked or told.";
    // Comes before the reopening below, because after SIGTERM the application still has the file
    // open.
    end();

    // The question was declined: nothing was sent or forgotten, and the library is whole.
    thesis.reopen();
    EXPECT_EQ(thesis->GetRecordCount(), 3);
    EXPECT_EQ(Property(*thesis, DatabaseProperty::LastSyncTime), "");
    if (given.question == Question::ForgetAccount)
        EXPECT_EQ(Property(*thesis, DatabaseProperty::SyncUserId), "another-account");
    if (given.question == Question::MergeLibrary)
        EXPECT_EQ(Common::Preferences::strSyncLibraryID.value(), L"another-library");
}

// The prefix is left empty, and the generator makes names from the cases. Terminate is paired with
// Backup and SignInAgain only.
INSTANTIATE_TEST_SUITE_P(
    , SyncClosingTest,
    testing::Values(Case{"SignInThenQuit", Question::SignIn, Closing::Quit},
                    Case{"SignInThenCloseLibrary", Question::SignIn, Closing::CloseLibrary},
                    Case{"MergeLibraryThenQuit", Question::MergeLibrary, Closing::Quit},
                    Case{"MergeLibraryThenCloseLibrary", Question::MergeLibrary, Closing::CloseLibrary},
                    Case{"BackupThenQuit", Question::Backup, Closing::Quit},
                    Case{"BackupThenCloseLibrary", Question::Backup, Closing::CloseLibrary},
                    Case{"BackupThenTerminate", Question::Backup, Closing::Terminate},
                    Case{"ForgetAccountThenQuit", Question::ForgetAccount, Closing::Quit},
                    Case{"ForgetAccountThenCloseLibrary", Question::ForgetAccount, Closing::CloseLibrary},
                    Case{"SignInAgainThenTerminate", Question::SignInAgain, Closing::Terminate}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

namespace {

// With an account stored from the start, the sync gets past the sign-in and comes to the backup
// question.
class SyncCloseAskedAgainTest : public ApplicationTest {
protected:
    SyncCloseAskedAgainTest()
    {
        EXPECT_TRUE(Quillmark::SyncHelper::StoreAccount(L"reader@example.invalid", L"correct horse"));
    }
    ~SyncCloseAskedAgainTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    LoopbackSyncServer server;
};

} // namespace

TEST_F(SyncCloseAskedAgainTest, AQuitThatAnotherLibraryRefusesLeavesTheSyncsNextCloseQuestion)
{
    TestLibrary thesis("Thesis");
    for (const wchar_t* title : {L"One", L"Two", L"Three"})
        thesis.add({{Field::Title, title}});
    thesis.close();
    TestLibrary other("Other");
    other.close();
    launch({thesis.path(), other.path()});
    ILibraryWindow& library = *documents().documentForFileName(thesis.path());
    ILibraryWindow& refusing = *documents().documentForFileName(other.path());
    // The refusing library has to be at the front for the quit to ask it before it gets to the
    // syncing one.
    ASSERT_EQ(documents().libraryDocuments().front(), &refusing) << "Asked first.";
    // The other library has work of its own that the user keeps when the quit asks, once the question's
    // loop has returned.
    int asked = 0;
    refusing.messages().Listen<LibraryMayClose>(&refusing, [&](LibraryMayClose& question) {
        // Only the first request is refused. A later one, such as that of end(), passes, or the
        // application couldn't close.
        if (++asked == 1 && !question.refused) {
            question.refused = true;
            // A refused quit never terminates the program, so the test has to end the loop itself.
            // The zero timer lets the refusal get back to the quit before exit() runs.
            QTimer::singleShot(0, qApp, [] { QApplication::exit(); });
        }
    });
    {
        // Quit while the sync's backup question is up: the question is declined, and then the quit asks.
        const ScopedAlertPresenter dialogs(RunAlertDialog);
        OnNextDialog([&](QDialog&) { EXPECT_TRUE(run("file.quit", refusing.window())); });
        ASSERT_TRUE(run("tools.sync", library.window()));
        const HangGuard guard([&] { server.stop(); });
        RunProgramLoop();
    }
    // Asked once and refused: both libraries are still open, the one whose question was declined
    // included.
    ASSERT_EQ(asked, 1);
    ASSERT_EQ(documents().libraryDocuments().size(), 2u);
    // Empties the record of alerts, so that the list checked below holds just what the later close
    // asks.
    alerts.takeTexts();

    // Closed later, the library asks about its changes that aren't synced, as any close does.
    alerts.answer(L"No");
    // The presenter of real dialogs went with its scope above, so this question takes the prepared
    // answer.
    EXPECT_TRUE(documents().closeDocument(library));
    const std::vector<std::wstring> texts = alerts.takeTexts();
    EXPECT_THAT(texts,
                testing::ElementsAre(testing::HasSubstr(L"changes that are not in your online library")));
    end(); // While the files of its libraries are there.
}

namespace {

enum class Sheet { Status, ShareLibrary };

class SyncSheetClosingTest : public ApplicationTest, public testing::WithParamInterface<Sheet> {
protected:
    SyncSheetClosingTest() { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }
    ~SyncSheetClosingTest() override { (void)Quillmark::SyncHelper::StoreAccount(L"", L""); }

    LoopbackSyncServer server;
};

} // namespace

// The sync's other windows of a library: quitting from another window while one is up declines it first,
// rather than closing the library under its loop.
TEST_P(SyncSheetClosingTest, QuittingFromAnotherWindowDeclinesTheSheetFirst)
{
    ASSERT_TRUE(Quillmark::SyncHelper::StoreAccount(L"reader@example.invalid", L"correct horse"));
    TestLibrary thesis("Thesis");
    thesis.add({{Field::Title, L"One"}});
    thesis.close();
    TestLibrary other("Other");
    other.close();
    launch({thesis.path(), other.path()});
    ILibraryWindow& library = *documents().documentForFileName(thesis.path());
    ILibraryWindow& quitFrom = *documents().documentForFileName(other.path());
    // The library that syncs with the account, which it may share.
    ASSERT_EQ(GetDatabaseExtension()->SetDatabaseProperty(*library.getUserDatabase(),
                                                          DatabaseProperty::LibraryUniqueId, "thesis-id"),
              Status::Ok);
    // Path and ID both name this library, the reverse of the MergeLibrary case above. The ID must
    // equal the LibraryUniqueId just set, or the library isn't the one bound to the account.
    Common::Preferences::strSyncLibraryPath = Common::UTF8ToWide(library.getUserDatabase()->GetPath());
    Common::Preferences::strSyncLibraryID = L"thesis-id";

    const ScopedAlertPresenter dialogs(RunAlertDialog);
    QObject::connect(
        &application(), &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
        Qt::QueuedConnection);
    QPointer<QDialog> sheet;
    OnNextDialog([&](QDialog& shown) {
        sheet = &shown;
        EXPECT_TRUE(run("file.quit", quitFrom.window()));
    });
    // The sheet runs a loop of its own, so opening it directly would block here, before the guard
    // is set. The timer opens it from within the program's loop.
    QTimer::singleShot(0, [&] {
        if (GetParam() == Sheet::Status)
            library.messages().Send(ShowSyncStatus{});
        else
            EXPECT_TRUE(run("file.shareLibrary", library.window()));
    });
    {
        const HangGuard guard([&] { server.stop(); });
        RunProgramLoop();
    }
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible()) << "The sheet is still up.";
    // Both libraries are closed, the one under the sheet too, so the quit went on after the sheet
    // was declined.
    EXPECT_TRUE(documents().libraryDocuments().empty());
    end();
    thesis.reopen();
    EXPECT_EQ(thesis->GetRecordCount(), 1);
}

// The names are spelled out here, as the enum's values have no text of their own.
INSTANTIATE_TEST_SUITE_P(, SyncSheetClosingTest, testing::Values(Sheet::Status, Sheet::ShareLibrary),
                         [](const testing::TestParamInfo<Sheet>& info) {
                             return std::string(info.param == Sheet::Status ? "SyncStatus" : "ShareLibrary");
                         });
