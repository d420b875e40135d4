#include "support/NextDialog.h"
#include "support/UnansweredDialogs.h"
#include "widgets/forms/ButtonBoxFocus.h"
#include "widgets/forms/StandardMenuKeys.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

#include <unistd.h>

namespace {

QtMessageHandler standardHandler = nullptr;

// The off-screen platform remarks on every window that is shown or raised.
void dropPlatformRemarks(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        standardHandler(type, context, message);
}

// Heard before the printer, so that what it adds is told with the test.
class AnswersAwaited : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { NextDialog::FailUnanswered(); }
};

// The application takes the keys and buttons of a test's events as held until an event lets them go, and a
// double click or a click with Shift from QTest lets nothing go: the tests after it would move the mouse with
// a button or Shift down. They are let go of as the user would.
class KeysAndButtonsLetGo : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        QWidget nowhere;
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (QTestPrivate::qtestMouseButtons & button)
                QTest::mouseRelease(&nowhere, button);
        }
        for (const auto& [modifier, key] :
             {std::pair{Qt::ShiftModifier, Qt::Key_Shift}, std::pair{Qt::ControlModifier, Qt::Key_Control},
              std::pair{Qt::AltModifier, Qt::Key_Alt}, std::pair{Qt::MetaModifier, Qt::Key_Meta}}) {
            if (QGuiApplication::keyboardModifiers() & modifier)
                QTest::keyRelease(&nowhere, key);
        }
    }
};

} // namespace

#ifdef QUILLMARK_TSAN
extern "C" const char* __tsan_default_options(); // support/tsan/ThreadSanitizer.cpp
#endif

// Each test program runs in a home of its own and off screen, and so does whatever it starts.
int main(int argc, char** argv)
{
    const QTemporaryDir home(QDir::tempPath() + "/qm-XXXXXX");
    qputenv("HOME", home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "DISPLAY", "WAYLAND_DISPLAY"})
        qunsetenv(variable);
    for (const auto& [variable, name] : {std::pair{"XDG_RUNTIME_DIR", "run"}, std::pair{"TMPDIR", "tmp"}}) {
        QDir(home.path()).mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, home.filePath(name).toUtf8());
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:"); // Keeps the user's keychain out of reach.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
#ifdef QUILLMARK_TSAN
    qputenv("TSAN_OPTIONS", __tsan_default_options() + (" " + qgetenv("TSAN_OPTIONS")));
#endif

    standardHandler = qInstallMessageHandler(dropPlatformRemarks);

    testing::InitGoogleMock(&argc, argv);
    // The web pages that windows show share the GPU with the rest, if they get one.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web pages' renderer takes no sandbox for root, which runs the tests on some machines.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QApplication application(argc, argv);
    // As SetUpLook does in the programs, whose style the tests don't take.
    LetTabReachEveryButton();
    GiveStandardMenusKeys();
#ifdef QUILLMARK_TSAN
    const UnansweredDialogs unanswered(std::chrono::seconds(60)); // Work is many times slower under it.
#else
    const UnansweredDialogs unanswered(std::chrono::seconds(10));
#endif
    // The listeners hear a test's end in the opposite order to their own.
    testing::UnitTest::GetInstance()->listeners().Append(new AnswersAwaited);
    testing::UnitTest::GetInstance()->listeners().Append(new KeysAndButtonsLetGo);
    return RUN_ALL_TESTS();
}
