#include "support/application/ApplicationTest.h"

#include "desktop/groups/view/OGroupView.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/commands/CommandRouter.h"

#include <QAbstractEventDispatcher>
#include <QNetworkProxy>

namespace {

// iLastSelectedLibraryAction's value for opening nothing.
constexpr int kOpenNothing = 3;

// A loaded machine may take longer than a user's grace to end the program, which then ends at once, test and
// all. One that hangs is stopped by the test's time limit.
constexpr std::chrono::minutes kGraceUnderLoad{2};

QWidget* orActive(QWidget* window)
{
    return window ? window : QApplication::activeWindow();
}

} // namespace

ApplicationTest::ApplicationTest()
{
    // A proxy that isn't there keeps tests off the web. Qt uses none for loopback servers.
    QNetworkProxy::setApplicationProxy({QNetworkProxy::HttpProxy, "127.0.0.1", 1});
    PreferenceDomain::application().clear();
    // The getting-started guide would come before every window that a test opens.
    PreferenceDomain::application().setValue(Common::Preferences::bShowGettingStartedR7.key(), "0");
    for (const CPath& item : CDir(CSystemPath(CSystemPath::user_documents)))
        CDir::remove(item);
}

ApplicationTest::~ApplicationTest()
{
    m_application.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty()) << "The test did not expect these alerts.";
}

void ApplicationTest::launch(const std::vector<CPath>& files)
{
    m_application.reset();
    m_application = std::make_unique<QMApplicationDelegate>(createFeatures(), kGraceUnderLoad);
    if (!m_application->launch(files))
        throw std::runtime_error("The application did not start.");
    if (const ILibraryWindow* library = documents().frontDocument())
        activate(library->window());
    else if (const auto windows = AppWindow::openWindows(); !windows.empty())
        activate(windows.back());
}

void ApplicationTest::end()
{
    m_application.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ILibraryWindow& ApplicationTest::launchWithLibrary(const CPath& name)
{
    auto& action = Common::Preferences::iLastSelectedLibraryAction;
    const int usual = action;
    action = kOpenNothing;
    launch();
    action = usual;
    return newLibrary(name);
}

ILibraryWindow& ApplicationTest::newLibrary(const CPath& name)
{
    ILibraryWindow* library = documents().newDocument(folder / name);
    if (!library)
        throw std::runtime_error("The library did not open.");
    activate(library->window());
    return *library;
}

bool ApplicationTest::run(std::string_view commandId, QWidget* window)
{
    return CommandRouter::shared().run(commandId, orActive(window));
}

CommandState ApplicationTest::stateOf(std::string_view commandId, QWidget* window)
{
    CommandRouter::shared().refresh();
    return CommandRouter::shared().state(commandId, orActive(window));
}

bool ApplicationTest::choose(std::string_view submenuId, const QString& title, QWidget* window)
{
    const auto entries = CommandRouter::shared().entries(submenuId, orActive(window));
    // As it shows, or as it is declared.
    const auto entry = std::ranges::find_if(entries, [&](const MenuEntry& shown) {
        return shown.title == title ||
               (shown.titleHasKey &&
                QString(shown.title).replace("&&", QChar(1)).remove('&').replace(QChar(1), '&') == title);
    });
    if (!stateOf(submenuId, window).enabled || entry == entries.end() || !entry->enabled || !entry->run)
        return false;
    entry->run();
    return true;
}

void ApplicationTest::activate(QWidget* window)
{
    BringToFront(window);
    // Not qWaitForWindowActive: a window's handle is active while a window transient for it is, as
    // a menu of its that the offscreen platform activated as it showed, and that stays the active window
    // once it has closed, where no window manager gives the activation back.
    EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
}

void ApplicationTest::focusGroups(ILibraryWindow& library)
{
    activate(library.window());
    for (QTreeView* tree : library.window()->findChildren<QTreeView*>()) {
        if (auto* pane = dynamic_cast<OGroupView*>(tree))
            return pane->setFocus();
    }
    ADD_FAILURE() << "The window has no groups pane.";
}

void ApplicationTest::settle()
{
    // What a pass of events posts waits for the next, as a layout that climbs a window a parent at a time:
    // the passes go on until one serves nothing.
    // While only work on the pool is left, its end is waited for, not spun for. While the commands are held
    // back no idle task runs, so that the tasks left then are not waited for.
    constexpr int kMostPasses = 100;
    auto& dispatcher = *QAbstractEventDispatcher::instance();
    const CIdleTaskManager& tasks = CIdleTaskManager::shared();
    do {
        if (!tasks.hasDueTasks() && tasks.hasWork())
            dispatcher.processEvents(QEventLoop::WaitForMoreEvents);
        for (int pass = 0; pass < kMostPasses && dispatcher.processEvents(QEventLoop::AllEvents); ++pass) {
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (tasks.hasWork() && !CommandRouter::shared().isHeldBack());
}
