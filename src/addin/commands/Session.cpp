/*
 * Sets up and takes down the add-in's global state around one host application. The constructor
 * publishes the host, registers the handlers, picks the server and installs the prompts, then
 * starts background scanning and follows document changes. Commands from the desktop application
 * enter through the registered handlers and run by CallEntryPoint. The destructor first stops what
 * could call in, then asks the desktop application to quit if the preferences say so, and releases
 * the host last, because the steps before still use it.
 */
#include "addin/commands/Session.h"

#include "addin/commands/ActiveServer.h"
#include "addin/commands/CommandBars.h"
#include "addin/commands/EntryPoint.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/SmallCommands.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/citations/InsertCommands.h"
#include "addin/commands/convert/EmbeddedLibraryExport.h"
#include "addin/commands/format/FormatResultQueue.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/commands/preferences/PreferencesCommand.h"
#include "addin/dialogs/CLoginDlg.h"
#include "addin/dialogs/CProxyServerLoginDlg.h"
#include "addin/document/WordApp.h"
#include "addin/link/DesktopApplication.h"
#include "addin/link/IServerSink.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTServer.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/CSoapProgress.h"
#include "addin/online/CSoapServer.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMPrefs.h"
#include "platform/settings/PreferenceDomain.h"
#include "web/SitePrefs.h"
#include "web/online/OnlineLibrary.h"

#include <QGuiApplication>

Session::Session(Word::ApplicationPtr application) : m_preferences(QMPrefs::AddinDomain())
{
    // The handlers and the steps below reach the host through this global, so it comes first.
    gWordApp = std::move(application);
    // Before any setting is read: where the relay keeps them, its calls serve the desktop application's
    // events meanwhile, and one that found no handler would have it take this for a host without the add-in.
    registerHandlers();
    // Without the desktop application on this computer, references can only come from the online library.
    if (GetAppURL().isEmpty())
        QMPrefs::nActiveServer = static_cast<int>(ServerID::Online);
    // The name and the factory are taken from the active server only now, after the lines above
    // may have changed it to the online one.
    theApp.SetAppName(GetActiveServerName());
    WT::IServer::CreateInstance = GetActiveServer();
    CLoginDlg::InstallAsSignInPrompt();
    CProxyServerLoginDlg::InstallAsProxyPrompt();
    CSoapProgress::Install(true);
    if (gWordApp->IsUserPresent()) {
        gAddinState = std::make_unique<WTAddinState>();
        // A delay of zero runs this from the event loop, once the constructor has returned. As the
        // session is the timer's context, nothing runs if it is destroyed before.
        QTimer::singleShot(0, this, &Session::DoCommonStartup);
    }

    if (!CurrentAddinBuild().hasRibbon)
        gWordApp->CommandBars()->SetPopupOpeningHandler(OnPopupOpening);
    gWordApp->SetDocumentChangeHandler([this] { OnDocumentChange(); });
    // The handler reports later changes only, so the document that is already open is taken up by
    // a call here. It comes after gAddinState was made, whose timers it starts.
    OnDocumentChange();
    // What the user changes in one program is there on turning to the other.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [] {
        QMPrefs::AddinDomain().synchronize();
        Platform::PreferenceDomain::application().synchronize();
    });
}

Session::~Session()
{
    // The handler holds a pointer to this session, so it goes before anything is taken down.
    gWordApp->SetDocumentChangeHandler({});
    if (!CurrentAddinBuild().hasRibbon) {
        gWordApp->CommandBars()->SetPopupOpeningHandler({});
        EndToolbars();
    }
    // Its timers and its event filter would otherwise go on working with a host that is about to
    // be released.
    gAddinState.reset();
    // An exception must not leave a destructor. The handlers are still registered here, so the
    // desktop application can reach them while it is asked to quit.
    RunGuarded([this] { DoCommonShutdown(); });
    InkwAEHandler::sharedInstance().unregisterHandlers();
    SetSignInPrompt(nullptr);
    SetAuthorizationPrompt(nullptr);
    CSoapProgress::Install(false);
    CSoapServer::Terminate();
    FormatResultQueue::shared().clear();
    WT::IDocument::OnAppQuit();
    SetRibbonUI(nullptr);
    gWordApp = nullptr;
}

bool Session::hasPendingWork() const
{
    // A result that has arrived but waits in the queue counts as well as one still awaited.
    return InkwAEHandler::sharedInstance().isAwaitingFormatResult() || !FormatResultQueue::shared().isEmpty();
}

void Session::registerHandlers()
{
    // These commands come from the desktop application, so they run with its server and not with
    // the active one.
    const auto command = [](void (*body)()) { return [body] { CallEntryPoint(CreateServer_QM, body); }; };
    InkwAEHandler::sharedInstance().registerHandlers({
        .activateWord = [] { gWordApp->Activate(); },
        .isCommandRunning = IsCommandRunning,
        .insertSelectedCitations =
            [](const std::wstring& chosen) {
                // Capturing by reference holds because CallEntryPoint runs the body before it
                // returns.
                CallEntryPoint(CreateServer_QM, [&] { DoInsertSelectedCitationsFromQM(chosen); });
            },
        .showBibliographySettings = command(DoShowBibliographySettingsDlg),
        .showPreferences = command(DoPreferences),
        .importEmbeddedLibrary = command(DoImportEmbeddedLibrary),
        // Citations take up a record's changes when they are next formatted.
        .notifyChangedRecord = [](const auto&...) {},
        .notifyChangedStyles = RefreshOutputStyle,
        .queueFormatResult =
            std::bind_front(&FormatResultQueue::QueueFormatResult, &FormatResultQueue::shared()),
    });
}

void Session::OnDocumentChange()
{
    // A failure in one step skips those after it, but doesn't reach the host that called.
    RunGuarded([] {
        // Builds without a ribbon show their menus from the first document on.
        if (!CurrentAddinBuild().hasRibbon)
            DoInitToolbars();
        for (const int id : WT::IDocument::ForgetClosedDocuments()) {
            // The sink is looked up for each document, and without one there is nobody to tell;
            // the ids are forgotten all the same.
            if (const CBasePtr<WT::IServerSink> sink = WT::IServerSink::GetActiveInstance())
                sink->OnDocumentClosed(id);
        }
        if (gAddinState)
            gAddinState->ResumeBackgroundTasks();
        if (!CurrentAddinBuild().hasRibbon) {
            RefreshOutputStyle();
            UpdateMenuItemStates();
        }
    });
}

void Session::DoCommonStartup()
{
    // Keys and connection are guarded one by one, so that a failure to bind the keys doesn't keep
    // the server from being connected.
    if (!CurrentAddinBuild().bindsKeysWithMenus)
        RunGuarded(BindCommandKeys);
    if (QMPrefs::bAutoStart)
        RunGuarded([] { WT::IServer::CreateInstance()->Connect(); });
}

void Session::DoCommonShutdown()
{
    if (!QMPrefs::bShutDownQuillmark || !gWordApp->IsUserPresent())
        return;
    // Without a sink nothing is asked to quit, and the desktop application isn't brought to the
    // front either.
    if (const CBasePtr<WT::IServerSink> sink = WT::IServerSink::GetActiveInstance()) {
        DoGotoQuillmark(); // It may have questions before it quits.
        sink->OnRequestExit();
    }
}
