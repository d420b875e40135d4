#pragma once

#include "desktop/app/Features.h"
#include "foundation/files/CPath.h"

#include <chrono>

class EngineLink;
class IdleHandler;
class ScopedAlertPresenter;
class ScopedFilePanelPresenter;
namespace Platform {
class TerminationSignal;
}
class QMDocumentController;
class QMSplashWindow;
class StartWindow;

// The application from launch to quit: binds the engine, takes the features through their steps, opens the
// first libraries, and sees that there is always a window. A test may make one after another.
class QMApplicationDelegate : public QObject {
    Q_OBJECT

public:
    // How long a request to end the program waits for the work under way, such as a call to a server that
    // doesn't answer, before the program ends at once.
    static constexpr std::chrono::seconds kTerminationGrace{5};

    explicit QMApplicationDelegate(FeatureList features,
                                   std::chrono::milliseconds terminationGrace = kTerminationGrace);
    // Terminates, without asking, if that hasn't happened.
    ~QMApplicationDelegate() override;

    // `files` open in place of what the preferences ask for. False when there is no engine to work with; the
    // user has been told.
    bool launch(const std::vector<CPath>& files);
    // Terminates unless a library, a feature or a window refuses. Asked while a loop runs above the
    // program's, as a dialog's, it declines the dialogs that are up and answers false: the quit goes on from
    // the event loop once their loops have returned, and a further request meanwhile is refused.
    bool requestQuit();
    // A desktop's session manager asks for the data before the session ends: what the user has typed is
    // stored as SIGTERM stores it, asking nobody, and the program runs on, since the user may cancel the
    // logout.
    void commitData();
    // From a request to end the program from outside until the program has ended. Work that a cancel leaves
    // as it found it, as a wait for another program, gives up then, as its Cancel would.
    static bool isEndingUnasked();

signals:
    void terminated();

private:
    enum class Phase { NotLaunched, Launching, Running, Quitting, Terminated };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void forEachFeature(const std::function<void(Feature&)>& step);
    bool applicationWillFinishLaunching();
    void applicationDidFinishLaunching(const std::vector<CPath>& files);
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Declines the dialogs that are up, and quits once every loop above the program's has returned.
    void quitOnceLoopsReturn();
    // Asked to end from outside: nobody is asked or told anything any more (what would be goes to the log),
    // and the program's loops are left, the loops of the questions that are up too, which return unanswered.
    // Then what the user has typed is stored, as Save would store it, and the libraries close.
    void terminateUnasked();
    // Each library's editors and each feature's windows store what they hold unsaved, without asking.
    void storeUnsavedWork(bool ending);
    // Leaves the loops that run, and the program's own once it runs.
    void leaveLoops();
    void openLater(const std::vector<CPath>& files);
    void openHeldBackFiles();
    void showStartWindowIfNeeded();

    Phase m_phase = Phase::NotLaunched;
    std::chrono::milliseconds m_terminationGrace;
    bool m_quitAwaitsLoops = false;
    std::unique_ptr<EngineLink> m_engine;
    FeatureList m_features;
    std::unique_ptr<QMDocumentController> m_documents;
    std::unique_ptr<IdleHandler> m_idleHandler;
    std::unique_ptr<Platform::TerminationSignal> m_terminationSignal;
    std::unique_ptr<ScopedAlertPresenter> m_unattendedAlerts;
    std::unique_ptr<ScopedFilePanelPresenter> m_unattendedPanels;
    std::unique_ptr<QMSplashWindow> m_splash;
    std::unique_ptr<StartWindow> m_startWindow;
    std::vector<CPath> m_heldBackFiles;
};
