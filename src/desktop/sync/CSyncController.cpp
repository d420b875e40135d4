#include "desktop/sync/CSyncController.h"

#include "desktop/files/CompressedLibrary.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/sync/SharingMessages.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "web/sync/SyncFailures.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/ProgramLoop.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QUuid>

using namespace Common::Preferences;
using OVServices::DatabaseProperty;
using Quillmark::IDatabaseSync;
using Quillmark::SyncOutcome;

namespace {

constexpr std::wstring_view kUnknownError = L"Client.Error.Unknown";
// The last sync refused a file that the service sent for another than it listed.
constexpr std::wstring_view kRefusedFile = L"Client.Error.FileMismatch";
// Or one that the disk here couldn't take.
constexpr std::wstring_view kUnwrittenFile = L"Client.Error.FileUnwritable";
constexpr int kCancelPollMs = 100;

std::string PropertyOf(OVServices::IDatabase& database, DatabaseProperty property)
{
    std::string value;
    if (const auto extension = GetDatabaseExtension())
        (void)extension->GetDatabaseProperty(database, property, value);
    return value;
}

std::wstring FileNameOf(const CPath& path)
{
    return path.copy_unicode_item(CPath::item_name);
}

// A library has become the one that syncs with the account, in place of any before it.
struct SyncLibraryChanged : ApplicationBroadcast {};

long CountItems(IDatabaseSync& sync, IDatabaseSync::SyncItemsStatus status, unsigned kinds)
{
    CBasePtr<IDatabaseSync::ISyncItemCursor> items;
    if (sync.GetItems(status, kinds, items) != Status::Ok || !items)
        return -1;
    return items->GetCount();
}

} // namespace

class CSyncController::Observer final : public CBaseObject<Quillmark::ISyncObserver> {
public:
    explicit Observer(CSyncController* controller) : m_controller(controller) {}

    void OnSyncProgress(const char* caption, long done, long total) override
    {
        if (m_controller)
            m_controller->onProgress(caption, done, total);
    }
    int AskBackup() override { return m_controller ? m_controller->askBackup() : 2; }
    bool AskForgetAccount() override
    {
        return m_controller && m_controller->ask("IDS_SYNC_UID_FORGET_ACCOUNT", "OK", "Cancel");
    }
    bool AskMerge(long online, long matched) override
    {
        return m_controller && m_controller->ask(wLocalString("IDS_SYNC_MERGE_ONLINE_LIBRARY",
                                                              countText(online), countText(matched)),
                                                 "IDS_SYNC_MERGE", "Cancel");
    }
    bool AskRevertLocalChanges() override
    {
        return m_controller && m_controller->ask("IDS_SYNC_ACCESS_DENIED", "Yes", "No");
    }
    bool SignIn(Quillmark::SyncAccount& account) override
    {
        if (!m_controller || !m_controller->signInAgain())
            return false;
        account = Quillmark::SyncHelper::StoredAccount();
        return true;
    }
    // Signed in, the error of an earlier sync is past: what this one meets is told, though it is the same.
    // Only a sign-in refused again, which comes before, is told once.
    void OnSyncBegun() override
    {
        if (m_controller)
            m_controller->registerStatus({}, {});
    }
    void OnSyncFinished(const SyncOutcome& outcome) override
    {
        if (m_controller)
            m_controller->onFinished(outcome);
    }

private:
    QPointer<CSyncController> m_controller;
};

CSyncController::CSyncController(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    m_cancelPoll.setInterval(kCancelPollMs);
    connect(&m_cancelPoll, &QTimer::timeout, this, [this] {
        if (!report([](QMProgressWindowController& progress) { return progress.checkProgress(); }) && m_run)
            m_run->Cancel();
    });

    Controller::MessageBus& messages = library.messages();
    messages.Listen<LibraryOpened>(this, [this](LibraryOpened&) {
        postConflictAutogroup();
        if (isPeriodicSyncEnabled())
            start(false);
        installTimer();
    });
    messages.Listen<LibraryMayClose>(this, [this](LibraryMayClose& message) { libraryMayClose(message); });
    // The close asked again may have ended before this library, where another refused.
    messages.Listen<LibraryCloseAsked>(this, [this](LibraryCloseAsked&) {
        m_closeAsked = false;
        // A quit that declined a question here has asked, and another library may have refused it.
        if (m_quitDeclined && m_questions == 0) {
            m_quitDeclined = false;
            m_closing = false;
        }
    });
    messages.Listen<LibraryClosing>(this, [this](LibraryClosing&) {
        m_timer.RemoveIdleTimer();
        m_closing = true;
        if (m_run)
            m_run->Cancel();
        while (m_run)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
    });
    messages.Listen<ConfigureSync>(this, [this](ConfigureSync&) {
        if (configureSyncLibrary())
            start(true);
    });
    // The quit declines the question, and closes the library after it without asking more, as a close does
    // that comes while a question is up (libraryMayClose).
    Controller::MessageBus::application().Listen<QuitAwaitsLoops>(this, [this](QuitAwaitsLoops&) {
        if (m_questions == 0 || m_closing)
            return;
        m_closing = true;
        m_quitDeclined = true;
        m_closeAsked = true;
        if (m_run)
            m_run->Cancel();
    });
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged& message) {
            if (message.has(PreferencePanel::OnlineAccount)) {
                postConflictAutogroup();
                installTimer();
            }
        });
    Controller::MessageBus::application().Listen<SyncLibraryChanged>(this, [this](SyncLibraryChanged&) {
        postConflictAutogroup();
        installTimer();
    });
}

CSyncController::~CSyncController()
{
    if (m_run)
        m_run->Cancel();
}

CSyncController::Question::Question(CSyncController& controller) : m_controller(controller)
{
    ++m_controller.m_questions;
}

CSyncController::Question::~Question()
{
    --m_controller.m_questions;
    m_controller.closeWhenStopped();
}

bool CSyncController::IsSyncEnabled() const
{
    return !m_run && m_library.displayMode() != DisplayMode::Online && mayWrite();
}

// A shared library that its owner lets the account only read still takes in its owner's changes.
bool CSyncController::mayWrite() const
{
    return !m_library.IsReadOnly() || isSharedLibrary();
}

void CSyncController::menuHandleSync()
{
    if (configureSyncLibrary())
        start(true);
}

bool CSyncController::isSharedLibrary() const
{
    return !PropertyOf(*m_library.getUserDatabase(), DatabaseProperty::SharedLibraryId).empty();
}

bool CSyncController::isSyncLibrary() const
{
    if (isSharedLibrary())
        return true;
    const auto database = m_library.getUserDatabase();
    const std::string id = PropertyOf(*database, DatabaseProperty::LibraryUniqueId);
    // Another copy of the library, under the same name elsewhere, is the same library.
    return !id.empty() && Common::UTF8ToWide(id) == strSyncLibraryID.value() &&
           FileNameOf(CPath(database->GetPath())) == FileNameOf(CPath(strSyncLibraryPath.value()));
}

bool CSyncController::isPeriodicSyncEnabled() const
{
    return (bSyncAutomatically || isSharedLibrary()) &&
           strSyncLastError.value() != Quillmark::SyncHelper::kRefusedCredentials &&
           m_library.displayMode() != DisplayMode::Online && mayWrite() && isSyncLibrary() &&
           Quillmark::SyncHelper::is_configured();
}

bool CSyncController::configureSyncLibrary()
{
    if (m_closing)
        return false;
    // A close that comes meanwhile declines these as it does a run's questions, and waits for them.
    if (!Quillmark::SyncHelper::is_configured()) {
        const Question question(*this);
        // A password that is kept but couldn't be read isn't asked for as if there were none: the keychain,
        // once unlocked, gives it.
        if (Quillmark::SyncHelper::password_unreadable()) {
            PresentError(wLocalString("IDS_SYNC_KEYCHAIN_UNREADABLE"), m_library.window());
            return false;
        }
        if (!Quillmark::SyncHelper::do_sync_activation(m_library.window(), SignInPurpose::Sync) || m_closing)
            return false;
    } else if (isSyncLibrary()) {
        return true;
    } else if (!isSharedLibrary() && !strSyncLibraryID.value().empty()) {
        const Question question(*this);
        const AlertAnswer answer = PresentAlert({.kind = Alert::Kind::Warning,
                                                 .text = wLocalString("IDS_SYNC_MERGE_LIBRARY"),
                                                 .buttons = {wLocalString("No"), wLocalString("Yes")},
                                                 .parent = m_library.window()});
        if (answer.button != 1 || answer.unattended || m_closing)
            return false;
    }
    makeThisTheSyncLibrary();
    return true;
}

void CSyncController::makeThisTheSyncLibrary()
{
    if (!isSharedLibrary()) {
        const auto database = m_library.getUserDatabase();
        std::string id = PropertyOf(*database, DatabaseProperty::LibraryUniqueId);
        if (id.empty()) {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            FailOnError(GetDatabaseExtension()->SetDatabaseProperty(*database,
                                                                    DatabaseProperty::LibraryUniqueId, id));
        }
        strSyncLibraryPath = Common::UTF8ToWide(database->GetPath());
        strSyncLibraryID = Common::UTF8ToWide(id);
        // This window shows that its library syncs now, and that of the library before that it no longer
        // does.
        Controller::MessageBus::application().Send(SyncLibraryChanged{});
        Controller::MessageBus::application().Send(Quillmark::SyncHelper::SyncAccountChanged{});
        return;
    }
    postConflictAutogroup();
    installTimer();
}

void CSyncController::start(bool fromUser)
{
    if (m_run) {
        m_run->SyncAgain();
        return;
    }
    if (fromUser)
        showProgress();
    m_readOnly = m_library.IsReadOnly();
    if (strSyncLastError.value() == kDataFolderReplaced && isSyncLibrary()) {
        CBasePtr<Quillmark::IDatabaseSync> sync;
        if (GetSyncService()->GetDatabaseSync(*m_library.getUserDatabase(), sync) == Status::Ok)
            (void)sync->FetchMissingFilesAgain();
    }
    CBasePtr<Quillmark::ISyncRun> run;
    const Status status =
        GetSyncService()->StartSync(*m_library.getUserDatabase(), Quillmark::SyncHelper::StoredAccount(),
                                    CreateInstance<Observer>(this), run);
    if (status == Status::Ok && run && run->IsRunning())
        m_run = run;
    else if (status != Status::Ok) {
        hideProgress();
        if (fromUser)
            RunReportingFailures([&] { FailOnError(status); });
    }
    CommandRouter::shared().invalidate();
}

void CSyncController::showProgress()
{
    m_progress = std::make_shared<QMProgressWindowController>(qLocalString("IDS_SYNC_AUTHORIZING"));
    m_progress->setCancelsAtOnce(qLocalString("IDS_SYNC_CANCELLING"));
    // The run goes on from the event loop between its reports, where a quit stops it at its next step.
    m_progress->holdCommandsOnlyInReports();
    m_progress->beginProgress();
    m_total = -1;
    m_cancelPoll.start();
}

void CSyncController::hideProgress()
{
    if (m_progress)
        m_progress->endProgress();
    m_progress.reset();
    m_cancelPoll.stop();
}

void CSyncController::postSyncTask()
{
    start(false);
}

bool CSyncController::report(const std::function<bool(QMProgressWindowController&)>& step)
{
    if (!m_progress || m_reporting)
        return true;
    const std::shared_ptr<QMProgressWindowController> progress = m_progress;
    m_reporting = true;
    const bool going = step(*progress);
    m_reporting = false;
    return going;
}

void CSyncController::onProgress(const char* caption, long done, long total)
{
    followReadOnly();
    const bool going = report([&](QMProgressWindowController& progress) {
        progress.setPrompt(qLocalString(caption));
        if (total != m_total) {
            m_total = total;
            progress.setRange(0, static_cast<int>(std::max(total, 0L)));
        }
        return progress.updateProgress(static_cast<int>(done));
    });
    if (!going && m_run)
        m_run->Cancel();
}

int CSyncController::askBackup()
{
    if (m_closing)
        return 2;
    if (m_library.getUserDatabase()->GetRecordCount() < 1)
        return 7;
    // The question and the file panel take the place of the progress window meanwhile.
    const bool showing = m_progress != nullptr;
    hideProgress();
    const int answer = [&] {
        const Question question(*this);
        return askBackupQuestion();
    }();
    if (showing && answer != 2)
        showProgress();
    return answer;
}

// The sync takes the permission of a library shared with the account from its owner's online library.
void CSyncController::followReadOnly()
{
    const bool readOnly = m_library.IsReadOnly();
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    m_library.messages().Send(LibraryReadOnlyChanged{});
}

bool CSyncController::ask(const char* text, const char* yes, const char* no)
{
    return ask(wLocalString(text), yes, no);
}

bool CSyncController::ask(const std::wstring& text, const char* yes, const char* no)
{
    followReadOnly();
    if (m_closing)
        return false;
    // The question takes the place of the progress window meanwhile, as the backup's does.
    const bool showing = m_progress != nullptr;
    hideProgress();
    const AlertAnswer answer = [&] {
        const Question question(*this);
        return PresentAlert({.kind = Alert::Kind::Warning,
                             .text = text,
                             .buttons = {wLocalString(yes), wLocalString(no)},
                             .parent = m_library.window()});
    }();
    const bool agreed = answer.button == 0 && !answer.unattended && !m_closing;
    if (showing && agreed)
        showProgress();
    return agreed;
}

bool CSyncController::signInAgain()
{
    if (m_closing)
        return false;
    const bool showing = m_progress != nullptr;
    hideProgress();
    const bool signedIn = [&] {
        const Question question(*this);
        return Quillmark::SyncHelper::do_activation_signup(m_library.window()) && !m_closing;
    }();
    if (showing && signedIn)
        showProgress();
    return signedIn;
}

int CSyncController::askBackupQuestion()
{
    const AlertAnswer answer =
        PresentAlert({.kind = Alert::Kind::Warning,
                      .text = wLocalString("IDS_SYNC_COMPRESS_LIBRARY"),
                      .buttons = {wLocalString("Yes"), wLocalString("No"), wLocalString("Cancel")},
                      .parent = m_library.window()});
    if (answer.unattended)
        return 2;
    switch (answer.button) {
    case 0: return saveCompressedBackup() ? 6 : 2;
    case 1: return 7;
    default: return 2;
    }
}

bool CSyncController::saveCompressedBackup()
{
    const auto database = m_library.getUserDatabase();
    const CPath library(database->GetPath());
    const FilePanelAnswer chosen = PresentFilePanel({
        .kind = FilePanel::Kind::Save,
        .title = wLocalString("IDS_SYNC_BACKUP_TITLE"),
        .purpose = "Sync Backup",
        .folder = library.get_item(CPath::item_parent),
        .name = wLocalString("IDS_SYNC_BACKUP_NAME", library.stem()),
        .types = {{wLocalString("Compressed Library"), {L"qmkx"}}},
        .parent = m_library.window(),
    });
    return chosen && CreateCompressedLibrary(*database, {}, chosen.path());
}

bool CSyncController::hasActivities() const
{
    if (!m_hasActivities) {
        std::vector<Quillmark::SyncActivity> activities;
        m_hasActivities =
            isSyncLibrary() &&
            GetSyncService()->GetActivities(*m_library.getUserDatabase(), activities) == Status::Ok &&
            !activities.empty();
    }
    return *m_hasActivities;
}

void CSyncController::onFinished(const SyncOutcome& outcome)
{
    const CBasePtr<Quillmark::ISyncRun> finished = std::move(m_run);
    m_run = nullptr;
    m_hasActivities.reset();
    const bool fromUser = m_progress != nullptr;
    hideProgress();
    CommandRouter::shared().invalidate();
    std::function<void()> closeAfterSync = std::exchange(m_closeAfterSync, {});
    if (m_closing) {
        closeWhenStopped();
        return;
    }
    followReadOnly();
    // A file refused stays for Sync Status to tell, also after a periodic sync, which shows no alert.
    if (outcome.status == QMWebSync::kNoFailure)
        registerStatus(outcome.refusedFile.empty() ? std::wstring()
                       : outcome.refusedByDisk     ? std::wstring(kUnwrittenFile)
                                                   : std::wstring(kRefusedFile),
                       Common::UTF8ToWide(outcome.refusedFile));
    else
        displayError(outcome);

    if (outcome.sharedGroupsListed) {
        SharedGroupsArrived arrived;
        for (const Quillmark::SharedGroup& group : outcome.sharedGroups)
            arrived.groups[Common::UTF8ToWide(group.guid)] = {Common::UTF8ToWide(group.sharer),
                                                              Common::UTF8ToWide(group.guid),
                                                              Common::UTF8ToWide(group.name), group.readOnly};
        m_library.messages().Send(arrived);
    }
    // The sets that the sync stored are not announced by the engine, nor the files it replaced.
    if (auto* groups = m_library.providers().find<ILibraryGroups>(); groups && outcome.received > 0)
        groups->refreshAll();
    if (outcome.received > 0)
        m_library.messages().Send(LibraryFilesReplaced{});
    postConflictAutogroup();
    installTimer();
    if (fromUser && outcome.status == QMWebSync::kNoFailure && outcome.failedItems > 0)
        PresentAlert(
            {.kind = Alert::Kind::Warning,
             .text = wLocalString("IDS_SYNC_FAILED_ITEMS", countText(outcome.failedItems),
                                  getPluralStr(outcome.failedItems), getWasWereStr(outcome.failedItems)) +
                     (outcome.refusedFile.empty() ? L"" : L"\n\n" + Common::UTF8ToWide(outcome.refusedFile)),
             .parent = m_library.window()});
    // Told after a periodic sync too: the user deleted them for good and finds them again.
    if (outcome.restored > 0)
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_SYNC_RESTORED", countText(outcome.restored),
                                           getPluralStr(outcome.restored), getWasWereStr(outcome.restored)),
                      .parent = m_library.window()});
    // The close goes on as the user asked, once the sync is over: one that failed keeps the changes for the
    // next, and one that the user stopped keeps the library open.
    if (closeAfterSync && outcome.status != QMWebSync::kCancelledSync)
        QTimer::singleShot(0, this, [this, again = std::move(closeAfterSync)] {
            m_closeAsked = true;
            again();
        });
}

bool CSyncController::displayError(const SyncOutcome& outcome)
{
    if (outcome.status == QMWebSync::kCancelledSync)
        return false;
    const std::wstring code = Common::UTF8ToWide(outcome.serverErrorCode);
    const std::wstring text = outcome.message.empty() ? wLocalString("IDS_SYNC_ERROR", outcome.status)
                                                      : Common::UTF8ToWide(outcome.message);
    // The same error of the service is told once, not at every periodic sync.
    if (!code.empty() && code == strSyncLastError.value()) {
        registerStatus(code, text);
        return false;
    }
    PresentError(text, m_library.window());
    registerStatus(code.empty() ? std::wstring(kUnknownError) : code, text);
    return true;
}

void CSyncController::registerStatus(const std::wstring& serverCode, const std::wstring& message)
{
    strSyncLastError = serverCode;
    strSyncLastErrorMessage = message;
    postConflictAutogroup();
}

void CSyncController::installTimer()
{
    if (isPeriodicSyncEnabled())
        m_timer.InstallIdleTimer(std::chrono::seconds(kPeriodSeconds));
    else
        m_timer.RemoveIdleTimer();
}

void CSyncController::libraryMayClose(LibraryMayClose& question)
{
    bool& refused = question.refused;
    const bool askedBefore = std::exchange(m_closeAsked, false);
    if (refused)
        return;
    if (m_questions > 0) {
        // The question's loop is below this one, and the run waits for its answer: neither can end before
        // this returns. Declined, the question returns then, and the run stops at its next step.
        m_closing = true;
        m_closeAgain = question.askAgain;
        if (m_run)
            m_run->Cancel();
        declineQuestions();
        refused = true;
        return;
    }
    if (askedBefore)
        return;
    if (m_run) {
        const AlertAnswer answer = PresentAlert({.kind = Alert::Kind::Warning,
                                                 .text = wLocalString("IDS_SYNC_CONTINUE"),
                                                 .buttons = {wLocalString("IDS_SYNC_BUTTON_FINISH_SYNC"),
                                                             wLocalString("IDS_SYNC_BUTTON_CLOSE_NOW")},
                                                 .parent = m_library.window(),
                                                 .declining = 0});
        // Escape keeps the library open, and so cancels a quit; where nobody could answer, as at a script's
        // quit, the close goes on, which loses nothing: the next sync goes on from where this one stopped.
        if (answer.button != 1 && !answer.unattended) {
            refused = true;
            return;
        }
        // What the run applied or sent stays; the next sync goes on from there.
        m_closing = true;
        m_run->Cancel();
        while (m_run)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        return;
    }
    // A reference only marked read, rated or regrouped here waits for the next sync.
    if (!isPeriodicSyncEnabled() || countLocalChanges(false) <= countSyncConflicts())
        return;
    const AlertAnswer answer = PresentAlert({.kind = Alert::Kind::Warning,
                                             .text = wLocalString("IDS_SYNC_UPDATE"),
                                             .buttons = {wLocalString("Yes"), wLocalString("No")},
                                             .parent = m_library.window()});
    if (answer.button == 0 && !answer.unattended) {
        refused = true;
        start(true);
        if (m_run)
            m_closeAfterSync = question.askAgain;
    }
}

void CSyncController::declineQuestions()
{
    DeclineModalDialogs([this](const QWidget& modal) {
        for (const QWidget* parent = modal.parentWidget(); parent; parent = parent->parentWidget())
            if (parent->window() == m_library.window())
                return true;
        return false;
    });
}

void CSyncController::closeWhenStopped()
{
    if (!m_closeAgain || m_questions > 0 || m_run)
        return;
    // Once the question's loop and the run's step have unwound.
    QTimer::singleShot(0, this, [this, again = std::exchange(m_closeAgain, {})] {
        m_closing = false;
        m_closeAsked = true;
        again();
    });
}

CBasePtr<IDatabaseSync> CSyncController::databaseSync() const
{
    CBasePtr<IDatabaseSync> sync;
    if (const auto service = GetSyncService())
        if (service->GetDatabaseSync(*m_library.getUserDatabase(), sync) != Status::Ok)
            sync = nullptr;
    return sync;
}

long CSyncController::countLocalChanges(bool withMarks) const
{
    const auto sync = databaseSync();
    if (!sync)
        return -1;
    sync->SetChangeCountMode(withMarks);
    long count = 0;
    // A reference in conflict is changed here too, though it waits for the user rather than for a sync.
    for (const auto state :
         {IDatabaseSync::kNew, IDatabaseSync::kChanged, IDatabaseSync::kExpunged, IDatabaseSync::kConflict}) {
        const long items = CountItems(*sync, state, IDatabaseSync::kAllKinds);
        if (items < 0)
            return -1;
        count += items;
    }
    return count;
}

long CSyncController::countSyncConflicts() const
{
    // A library that no longer syncs keeps its conflicts, hidden as their group is, until it syncs again.
    if (!isSyncLibrary())
        return 0;
    const auto sync = databaseSync();
    long count = -1;
    return sync && sync->CountConflicts(count) == Status::Ok ? count : -1;
}

void CSyncController::forEachConflict(const std::function<void(int, const RecordId&)>& visit) const
{
    CBasePtr<IDatabaseSync::ISyncItemCursor> items;
    const auto sync = databaseSync();
    if (!sync || sync->GetItems(IDatabaseSync::kConflict, IDatabaseSync::kReference, items) != Status::Ok ||
        !items)
        return;
    for (; !items->IsEOF(); items->MoveNext()) {
        const auto item = items->GetItem();
        const int number = item ? item->GetSyncInfo().record : 0;
        if (const std::optional<RecordId> id = item ? conflictRecord(number) : std::nullopt)
            visit(number, *id);
    }
}

CBasePtr<OVServices::IRecordList> CSyncController::conflictRecords() const
{
    std::vector<RecordId> ids;
    forEachConflict([&](int, const RecordId& id) { ids.push_back(id); });
    return GetDatabaseService()->CreateRecordList(ids);
}

std::vector<int> CSyncController::conflictsAmong(const OVServices::IRecordList& records) const
{
    std::vector<int> numbers;
    forEachConflict([&](int number, const RecordId& id) {
        if (records.Contains(id))
            numbers.push_back(number);
    });
    return numbers;
}

std::optional<RecordId> CSyncController::conflictRecord(int number) const
{
    const auto library = m_library.getUserDatabase();
    RecordId id;
    if (library->GetRecordID(number, id) == Status::Ok)
        return id;
    CBasePtr<OVServices::IDatabase> trash;
    if (library->GetSecondaryDatabase(trash) == Status::Ok && trash &&
        trash->GetRecordID(number, id) == Status::Ok)
        return id;
    return std::nullopt;
}

bool CSyncController::isConflictGroupActive() const
{
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    return groups && groups->currentGroup().kind == GroupKind::Conflicts;
}

void CSyncController::postConflictAutogroup()
{
    auto* groups = m_library.providers().find<ILibraryGroups>();
    if (!groups)
        return;
    const bool synced = isSyncLibrary() && Quillmark::SyncHelper::is_configured();
    groups->postAutoGroup(GroupKind::Conflicts,
                          *(synced ? conflictRecords() : GetDatabaseService()->CreateRecordList()));
    using State = ILibraryGroups::SyncState;
    groups->updateSyncStatus(!synced                            ? State::NotConfigured
                             : strSyncLastError.value().empty() ? State::InOrder
                                                                : State::Failed);
}
