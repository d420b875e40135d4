#pragma once

#include "desktop/shell/idle/ControllerTimerTask.h"
#include "services/ISyncService.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ILibraryWindow;
struct LibraryMayClose;
class QMProgressWindowController;

// Keeps one library in step with the online account: the Sync command, the periodic sync of the library
// bound to the account, the question when it closes, the sync-conflicts group and the errors. The run itself
// is the engine's; this starts it, shows how far it is and tells how it ended.
class CSyncController : public QObject {
    Q_OBJECT

public:
    // Between periodic syncs.
    static constexpr int kPeriodSeconds = 900;

    explicit CSyncController(ILibraryWindow& library);
    ~CSyncController() override;

    // The Sync command.
    bool IsSyncEnabled() const;
    void menuHandleSync();
    bool isSyncing() const { return m_run != nullptr; }

    // Makes sure that there is an account and that this is the library that syncs with it. May ask.
    bool configureSyncLibrary();
    // This is the library bound to the account, or a shared library, which syncs with its own.
    bool isSyncLibrary() const;
    bool isSharedLibrary() const;
    bool isPeriodicSyncEnabled() const;
    // Whether the account's feed told of anything by the last sync. Read once after each.
    bool hasActivities() const;

    // The references in conflict, and whether the conflicts group is the one shown.
    CBasePtr<OVServices::IRecordList> conflictRecords() const;
    // The numbers of the references in conflict that `records` holds.
    std::vector<int> conflictsAmong(const OVServices::IRecordList& records) const;
    // The reference of a number in conflict, in the library or in its Trash, where it may have gone since it
    // was changed.
    std::optional<RecordId> conflictRecord(int number) const;
    bool isConflictGroupActive() const;
    // Items changed here since the last sync, those in conflict among them, and references in conflict; -1
    // when they can't be counted. Without marks, a reference whose only change is its read status, rating or
    // groups counts for none.
    long countLocalChanges(bool withMarks = true) const;
    // None in a library that doesn't sync with the account.
    long countSyncConflicts() const;
    // Rebuilds the conflicts group and the groups pane's sync row.
    void postConflictAutogroup();
    // Starts a sync after the present one, or now.
    void postSyncTask();

    ILibraryWindow& library() const { return m_library; }

    // While one lives, a question of the sync's waits for the user in a loop of its own. A close that comes
    // meanwhile declines it, and goes on once it has returned and the run has stopped.
    class Question {
    public:
        explicit Question(CSyncController& controller);
        ~Question();
        Question(const Question&) = delete;
        Question& operator=(const Question&) = delete;

    private:
        CSyncController& m_controller;
    };
    // The library is closing, or will once the question that is up has returned: nothing more is asked.
    bool isClosing() const { return m_closing; }

private:
    class Observer;
    friend class Observer;

    void start(bool fromUser);
    // Each reference in conflict, by its number and its record.
    void forEachConflict(const std::function<void(int, const RecordId&)>& visit) const;
    void onProgress(const char* caption, long done, long total);
    // False when the user has cancelled.
    bool report(const std::function<bool(QMProgressWindowController&)>& step);
    int askBackup();
    int askBackupQuestion();
    // True for the first answer.
    bool ask(const char* question, const char* yes, const char* no);
    bool ask(const std::wstring& question, const char* yes, const char* no);
    // The service refused the account's registration: the account is registered again.
    bool signInAgain();
    bool mayWrite() const;
    void showProgress();
    void hideProgress();
    void onFinished(const Quillmark::SyncOutcome& outcome);
    // False when the user cancelled or the copy failed, having said so.
    bool saveCompressedBackup();
    bool displayError(const Quillmark::SyncOutcome& outcome);
    void registerStatus(const std::wstring& serverCode, const std::wstring& message);
    void makeThisTheSyncLibrary();
    void installTimer();
    void followReadOnly();
    void libraryMayClose(LibraryMayClose& question);
    // Declines what waits for an answer in the library's window, the innermost first.
    void declineQuestions();
    // Asks again about the close that a question held up, once that has returned and the run has stopped.
    void closeWhenStopped();
    CBasePtr<Quillmark::IDatabaseSync> databaseSync() const;

    ILibraryWindow& m_library;
    CBasePtr<Quillmark::ISyncRun> m_run;
    mutable std::optional<bool> m_hasActivities;
    // Shared, so that a report that serves events outlives a run that ends meanwhile.
    std::shared_ptr<QMProgressWindowController> m_progress;
    bool m_reporting = false;
    // The periodic sync, at an idle moment.
    Controller::ControllerTimerTask m_timer{[this] {
        if (isPeriodicSyncEnabled())
            start(false);
    }};
    // Hears of a cancel while the run is between reports.
    QTimer m_cancelPoll;
    long m_total = -1;
    bool m_syncAgain = false;
    bool m_closing = false;
    int m_questions = 0; // Questions up, each in a loop below the present one.
    std::function<void()> m_closeAgain;
    // The close or quit that waits for the sync that the user chose to run first.
    std::function<void()> m_closeAfterSync;
    bool m_closeAsked = false; // The user has asked to close: the close asked again asks nothing of the sync.
    bool m_quitDeclined =
        false; // A quit that waits for the loops declined a question: closing until it asks.
    // As the library was when the run began, or when the run last told of it.
    bool m_readOnly = false;
};
