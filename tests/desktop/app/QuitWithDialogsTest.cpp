#include "desktop/preferences/PreferencesController.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "services/IDatabase.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/ProgramLoop.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>

namespace {

enum class Shown { CreateSmartGroup, EmptyTrash, Preferences };
enum class QuitFrom { Menu, Script, WordProcessor, Terminate };

struct Case {
    const char* name;
    Shown shown;
    QuitFrom from;
};

void PrintTo(const Case& given, std::ostream* out)
{
    *out << given.name;
}

class QuitWithDialogs : public ApplicationTest, public testing::WithParamInterface<Case> {};

// The preferences window, once it is up.
QDialog* ShownPreferences()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* preferences = qobject_cast<PreferencesController*>(window);
            preferences && window->isVisible())
            return preferences;
    return nullptr;
}

} // namespace

// A quit that comes while a dialog's loop runs, which the library window owns or which runs for the window's
// own command: the dialog is declined, and the quit runs once its loop has returned, so that neither the
// window nor the dialog goes from under the command that waits for it. Nothing that the dialog would have
// done is done, and the library is whole.
TEST_P(QuitWithDialogs, DeclinesTheDialogAndQuitsOnceItsLoopHasReturned)
{
    const Case& given = GetParam();
    TestLibrary thesis("Thesis");
    thesis.add({{Field::Title, L"Kept"}});
    const RecordId trashed = thesis.add({{Field::Title, L"In the Trash"}});
    CBasePtr<OVServices::IRecordList> moved;
    ASSERT_EQ(thesis->MoveToTrash(*ListOf({trashed}), nullptr, moved), Status::Ok);
    thesis.close();
    launch({thesis.path()});
    ILibraryWindow& library = *documents().frontDocument();
    if (given.from == QuitFrom::Script || given.from == QuitFrom::WordProcessor)
        Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);

    // Real dialogs, each in its own loop, and the loop of the program, which ends as the program's does.
    const ScopedAlertPresenter dialogs(RunAlertDialog);
    int terminated = 0;
    QObject::connect(&application(), &QMApplicationDelegate::terminated, [&] { ++terminated; });
    QObject::connect(
        &application(), &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
        Qt::QueuedConnection);
    QPointer<QDialog> shown;
    bool seen = false;
    QProcess script;
    decltype(Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram)) addin;
    bool inItsLoop = false;
    const auto quitWhileShown = [&](QDialog& window) {
        shown = &window;
        seen = true;
        inItsLoop = LoopsAboveTheProgram() > 0;
        switch (given.from) {
        case QuitFrom::Menu:
            // The second, while the first waits, starts no quit of its own.
            EXPECT_TRUE(run("file.quit", library.window()));
            EXPECT_TRUE(run("file.quit", library.window()));
            break;
        case QuitFrom::Script: script.start(Platform::Folders::programs() + "/qmscript", {"quit"}); break;
        case QuitFrom::WordProcessor:
            // As the add-in asks when the word processor wants the application to end.
            addin = Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram);
            ASSERT_TRUE(addin && addin->post({Platform::kCoreEventClass, Platform::kQuit, {}}));
            break;
        case QuitFrom::Terminate: std::raise(SIGTERM); break;
        }
    };
    QTimer::singleShot(0, [&] {
        const char* command = given.shown == Shown::CreateSmartGroup ? "groups.createSmart"
                              : given.shown == Shown::EmptyTrash     ? "references.emptyTrash"
                                                                     : "edit.preferences";
        // A dialog is up in its own loop; the preferences, in none, are up once the command returns.
        if (given.shown != Shown::Preferences)
            OnNextDialog(quitWhileShown);
        EXPECT_TRUE(run(command, library.window()));
        if (QDialog* preferences = given.shown == Shown::Preferences ? ShownPreferences() : nullptr)
            quitWhileShown(*preferences);
    });
    QTimer tooLong;
    QObject::connect(&tooLong, &QTimer::timeout, [] {
        ADD_FAILURE() << "The quit waits for ever.";
        QApplication::exit();
    });
    tooLong.start(30'000);
    RunProgramLoop();

    ASSERT_TRUE(seen) << "The window didn't show.";
    EXPECT_EQ(inItsLoop, given.shown != Shown::Preferences);
    if (given.from == QuitFrom::Script) {
        // It waits for this process to end, having had no refusal.
        EXPECT_EQ(script.state(), QProcess::Running);
        EXPECT_EQ(script.readAllStandardError().toStdString(), "");
        script.kill();
        script.waitForFinished();
    }
    EXPECT_EQ(documents().libraryDocuments().size(), given.from == QuitFrom::Terminate ? 1u : 0u);
    EXPECT_EQ(terminated, given.from == QuitFrom::Terminate ? 0 : 1);
    end();
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_TRUE(alerts.takeTexts().empty()) << "Nothing more is asked or told.";

    thesis.reopen();
    EXPECT_EQ(thesis->GetRecordCount(), 1);
    EXPECT_EQ(thesis.trash()->GetRecordCount(), 1) << "The Trash was emptied.";
}

INSTANTIATE_TEST_SUITE_P(
    , QuitWithDialogs,
    testing::Values(Case{"CreateSmartGroupThenQuit", Shown::CreateSmartGroup, QuitFrom::Menu},
                    Case{"CreateSmartGroupThenScript", Shown::CreateSmartGroup, QuitFrom::Script},
                    Case{"CreateSmartGroupThenWordProcessor", Shown::CreateSmartGroup,
                         QuitFrom::WordProcessor},
                    Case{"CreateSmartGroupThenTerminate", Shown::CreateSmartGroup, QuitFrom::Terminate},
                    Case{"EmptyTrashThenQuit", Shown::EmptyTrash, QuitFrom::Menu},
                    Case{"EmptyTrashThenScript", Shown::EmptyTrash, QuitFrom::Script},
                    Case{"EmptyTrashThenWordProcessor", Shown::EmptyTrash, QuitFrom::WordProcessor},
                    Case{"EmptyTrashThenTerminate", Shown::EmptyTrash, QuitFrom::Terminate},
                    Case{"PreferencesThenQuit", Shown::Preferences, QuitFrom::Menu},
                    Case{"PreferencesThenScript", Shown::Preferences, QuitFrom::Script},
                    Case{"PreferencesThenTerminate", Shown::Preferences, QuitFrom::Terminate}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
