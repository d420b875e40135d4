#include "desktop/app/QMApplicationDelegate.h"

#include "desktop/app/engine/EngineLink.h"
#include "desktop/app/startup/FirstLibraries.h"
#include "desktop/app/startup/UserFiles.h"
#include "desktop/app/windows/QMSplashWindow.h"
#include "desktop/app/windows/StartWindow.h"
#include "desktop/shell/addin/AddinEvents.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/idle/IdleHandler.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/windows/ApplicationState.h"
#include "desktop/shell/windows/BackgroundLaunch.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FilePanel.h"
#include "foundation/process/SingleInstance.h"
#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "platform/TerminationSignal.h"
#include "platform/events/EventEndpoint.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/ProgramLoop.h"
#include "widgets/urls/QMURL.h"

#include <QThread>

namespace {

constexpr Command kQuit{"file.quit", "&Quit", "Ctrl+Q", "application-exit"};
constexpr Command kAbout{"help.about", "&About Quillmark", "", "help-about"};

// How often a busy application looks whether it can open the files that it was handed.
constexpr std::chrono::milliseconds kBusyRetry{250};

// How often a quit that waits for the loops above the program's, or for a progress to end, looks again.
constexpr std::chrono::milliseconds kLoopsRetry{10};

bool gEndingUnasked = false;

} // namespace

QMApplicationDelegate::QMApplicationDelegate(FeatureList features, std::chrono::milliseconds terminationGrace)
    : m_terminationGrace(terminationGrace),
      m_features(std::move(features)),
      m_documents(std::make_unique<QMDocumentController>())
{
    QApplication::setQuitOnLastWindowClosed(false);
    connect(m_documents.get(), &QMDocumentController::libraryCreated, this, [this](ILibraryWindow& library) {
        forEachFeature([&](Feature& feature) { feature.attach(library); });
    });
    connect(m_documents.get(), &QMDocumentController::libraryOpened, this, [this] {
        if (m_startWindow)
            m_startWindow->hide();
    });
    connect(m_documents.get(), &QMDocumentController::frontLibraryChanged, &CommandRouter::shared(),
            &CommandRouter::invalidate);
}

QMApplicationDelegate::~QMApplicationDelegate()
{
    applicationWillTerminate();
    gEndingUnasked = false;
    m_startWindow.reset();
    m_documents.reset(); // Libraries hold the features' controllers.
    while (!m_features.empty())
        m_features.pop_back();
    delete CommandTarget::existing(qApp);
}

bool QMApplicationDelegate::launch(const std::vector<CPath>& files)
{
    if (!applicationWillFinishLaunching())
        return false;
    applicationDidFinishLaunching(files);
    return true;
}

bool QMApplicationDelegate::requestQuit()
{
    if (m_phase != Phase::Running || CommandRouter::shared().isHeldBack() || m_quitAwaitsLoops)
        return false;
    if (LoopsAboveTheProgram() > 0) {
        quitOnceLoopsReturn();
        return false;
    }
    m_phase = Phase::Quitting;
    bool agreed = false;
    RunReportingFailures([&] { agreed = applicationShouldTerminate(); });
    if (!agreed) {
        m_phase = Phase::Running;
        showStartWindowIfNeeded();
        return false;
    }
    applicationWillTerminate();
    emit terminated();
    return true;
}

void QMApplicationDelegate::quitOnceLoopsReturn()
{
    if (!std::exchange(m_quitAwaitsLoops, true)) {
        QuitAwaitsLoops awaits;
        Controller::MessageBus::application().Send(awaits);
    }
    // A long operation's progress is waited for, not cancelled.
    if (!CommandRouter::shared().isHeldBack())
        DeclineModalDialogs();
    QTimer::singleShot(kLoopsRetry, this, [this] {
        if (m_phase != Phase::Running) {
            m_quitAwaitsLoops = false;
            return;
        }
        if (LoopsAboveTheProgram() > 0 || CommandRouter::shared().isHeldBack()) {
            quitOnceLoopsReturn(); // Also a dialog that what was declined shows in its place.
            return;
        }
        m_quitAwaitsLoops = false;
        requestQuit();
    });
}

bool QMApplicationDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager's end of the session, which it sends once it has had our data: as SIGTERM.
    if (watched == qApp && event->type() == QEvent::Quit && m_phase == Phase::Running) {
        terminateUnasked();
        return true;
    }
    if ((event->type() != QEvent::Close && event->type() != QEvent::Hide) || m_phase != Phase::Running)
        return false;
    auto* window = qobject_cast<AppWindow*>(watched);
    if (!window)
        return false;
    if (event->type() == QEvent::Hide) {
        QTimer::singleShot(0, this, &QMApplicationDelegate::showStartWindowIfNeeded);
        return false;
    }
    // The last window's close button quits; its Close command leaves the start window in its place.
    const bool isLast = AppWindow::openWindows() == std::vector{window};
    if (!isLast || !(event->spontaneous() || window == m_startWindow.get()))
        return false;
    event->ignore();
    QTimer::singleShot(0, this, &QMApplicationDelegate::requestQuit);
    return true;
}

void QMApplicationDelegate::forEachFeature(const std::function<void(Feature&)>& step)
{
    for (const auto& feature : m_features)
        RunReportingFailures([&] { step(*feature); });
}

bool QMApplicationDelegate::applicationWillFinishLaunching()
{
    BackUpReferenceTypeTable();
    InitializeUserPreferences(m_features);
    m_engine = EngineLink::Open(EngineBundlePath());
    if (!m_engine)
        return false;

    m_phase = Phase::Launching;
    ReceiveFilesOfLaterInstances(std::bind_front(&QMApplicationDelegate::openLater, this));
    // Another program's quit may come, or have its turn, while the window's events are served under a
    // progress that holds the commands back, as a sync's reports serve them between its steps: it waits
    // until the commands are let go of, since nobody asks for it again.
    Platform::EventEndpoint::shared().setHandler(Platform::kCoreEventClass, Platform::kQuit, [](auto&&...) {
        CommandRouter::shared().runOnceFree(kQuit.id);
        return Platform::EventReply();
    });
    m_terminationSignal =
        std::make_unique<Platform::TerminationSignal>([this] { terminateUnasked(); }, m_terminationGrace);
    // A desktop with a session manager asks for the data before the session ends, and lets the user wait
    // meanwhile: what is typed is stored then, without a question, as SIGTERM would store it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &QMApplicationDelegate::commitData);
    m_splash = std::make_unique<QMSplashWindow>();
    CommandTarget::of(qApp).handle(kQuit, [this] { requestQuit(); });
    CommandRouter::shared().setQuitCommand(&kQuit);
    CommandTarget::of(qApp).handle(kAbout, [this] { m_splash->ShowSplash(); });
    forEachFeature(&Feature::initialize);
    return true;
}

void QMApplicationDelegate::applicationDidFinishLaunching(const std::vector<CPath>& files)
{
    if (!BackgroundLaunch::isUnderWay())
        m_splash->showAndBlow();
    {
        const CommandRouter::HoldBack notReady; // An add-in that has started us must wait for the libraries.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // Paints it.
    }
    m_idleHandler = std::make_unique<IdleHandler>();
    RefreshDefaultContentFiles(CSystemPath(CSystemPath::app_folder));
    forEachFeature(&Feature::start);
    QMURL::LookUpDefaultPDFApplication(); // for the titles of the commands that open a PDF
    RunReportingFailures([&] { OpenFirstLibraries(files); });

    m_phase = Phase::Running;
    qApp->installEventFilter(this);
    showStartWindowIfNeeded();
    forEachFeature(&Feature::didFinishLaunching);
    m_splash->launchHasFinished();
}

bool QMApplicationDelegate::applicationShouldTerminate()
{
    SendAE2Addin(AddinEvent::ShuttingDown);
    const auto again = [self = QPointer(this)] {
        if (self)
            QTimer::singleShot(0, self, &QMApplicationDelegate::requestQuit);
    };
    if (!m_documents->canCloseLibraryDocuments(again) || !std::ranges::all_of(m_features, &Feature::canQuit))
        return false;

    const std::vector<AppWindow*> open = AppWindow::openWindows();
    const std::vector<QPointer<AppWindow>> windows(open.rbegin(), open.rend());
    return std::ranges::all_of(windows, [&](AppWindow* window) {
        const auto libraries = m_documents->libraryDocuments();
        return !window || std::ranges::count(libraries, window, &ILibraryWindow::window) > 0 ||
               window->close();
    });
}

void QMApplicationDelegate::applicationWillTerminate()
{
    const Phase phase = std::exchange(m_phase, Phase::Terminated);
    if (phase == Phase::NotLaunched || phase == Phase::Terminated)
        return;
    m_splash->CloseSplash();
    if (m_unattendedAlerts)
        storeUnsavedWork(true);
    m_documents->closeAllDocuments();
    for (auto feature = m_features.rbegin(); feature != m_features.rend(); ++feature)
        RunReportingFailures([&] { (*feature)->willQuit(); });
    // The libraries' files are whole as the application ends.
    if (const CBasePtr<OVServices::IDatabaseService> libraries = GetDatabaseService())
        libraries->AwaitClosing();
    FailureReporter::shared().handleReport(); // The event loop won't get to it.
    m_idleHandler.reset();
    ReceiveFilesOfLaterInstances(nullptr);
    Platform::EventEndpoint::shared().removeHandler(Platform::kCoreEventClass, Platform::kQuit);
    Platform::EventEndpoint::shared().close();
    m_terminationSignal.reset();
}

void QMApplicationDelegate::commitData()
{
    if (m_phase != Phase::Running || m_unattendedAlerts)
        return;
    // The session manager waits, and the user may still cancel the logout: what can't be stored is told to
    // the log only, and stays unsaved in its window.
    const ScopedAlertPresenter toTheLog(LogAndDecline);
    const ScopedFilePanelPresenter noPanels([](const FilePanel&) { return FilePanelAnswer{}; });
    storeUnsavedWork(false);
}

bool QMApplicationDelegate::isEndingUnasked()
{
    return gEndingUnasked;
}

void QMApplicationDelegate::storeUnsavedWork(bool ending)
{
    m_documents->storeUnsavedWork(ending);
    forEachFeature([&](Feature& feature) { feature.storeUnsavedWork(ending); });
}

void QMApplicationDelegate::terminateUnasked()
{
    if (m_unattendedAlerts)
        return;
    gEndingUnasked = true;
    m_unattendedAlerts = std::make_unique<ScopedAlertPresenter>(LogAndDecline);
    m_unattendedPanels =
        std::make_unique<ScopedFilePanelPresenter>([](const FilePanel&) { return FilePanelAnswer{}; });
    // The program stores what is typed and closes its libraries, without asking, once it has returned from
    // its loop.
    leaveLoops();
}

void QMApplicationDelegate::leaveLoops()
{
    QCoreApplication::exit(EXIT_SUCCESS);
    // Heard while the program starts, the request finds no loop of the program's yet, or one that the
    // program's loop, starting anew, would forget, as a dialog's that the launch's last steps wait in: it is
    // made again until that loop runs.
    const bool beforeTheProgramsLoop = LoopsAboveTheProgram() == QThread::currentThread()->loopLevel();
    if (m_phase == Phase::Launching || (m_phase == Phase::Running && beforeTheProgramsLoop))
        QTimer::singleShot(0, this, &QMApplicationDelegate::leaveLoops);
}

void QMApplicationDelegate::openLater(const std::vector<CPath>& files)
{
    m_heldBackFiles.insert(m_heldBackFiles.end(), files.begin(), files.end());
    QTimer::singleShot(0, this, &QMApplicationDelegate::openHeldBackFiles);
}

void QMApplicationDelegate::openHeldBackFiles()
{
    if (m_phase == Phase::Terminated)
        return;
    if (m_phase != Phase::Running || IsApplicationBusy()) {
        QTimer::singleShot(kBusyRetry, this, &QMApplicationDelegate::openHeldBackFiles);
        return;
    }
    ActivateApplication();
    for (const CPath& file : std::exchange(m_heldBackFiles, {}))
        m_documents->openDocumentWithContentsOfFile(file);
}

void QMApplicationDelegate::showStartWindowIfNeeded()
{
    if (m_phase != Phase::Running || m_documents->frontDocument() || !AppWindow::openWindows().empty())
        return;
    if (!m_startWindow)
        m_startWindow = std::make_unique<StartWindow>();
    BringToFront(m_startWindow.get());
}
