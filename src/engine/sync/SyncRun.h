#pragma once

#include "engine/sync/ChangeSender.h"
#include "engine/sync/ChunkApplier.h"
#include "engine/sync/SyncContext.h"
#include "engine/sync/SyncTask.h"

#include <QObject>

#include <deque>
#include <exception>
#include <future>
#include <set>

namespace Engine {

// One sync of a library with the user's account: a queue of steps that runs on the main thread, one step
// (or a short slice of work) at a time, and stops while a call to the service is out.
class SyncRun final : public CBaseObject<Quillmark::ISyncRun> {
public:
    // The steps, in the numbers of the service's documentation.
    enum Step {
        kStepStartSync = 0,
        kStepGetAccountInfo = 1,
        kStepSignIn = 2,
        kStepBeginSync = 3,
        kStepGetSyncState = 4,
        kStepGetGroupSets = 5,
        kStepCheckClientGroupSets = 6,
        kStepApplyGroupSet = 7,
        kStepGetGroups = 8,
        kStepCheckClientGroups = 9,
        kStepApplyGroup = 10,
        kStepGetReferences = 11,
        kStepCheckClientReferences = 12,
        kStepApplyReference = 13,
        kStepGetResourceData = 14,
        kStepSaveUsns = 15,
        kStepBeginUploads = 16,
        kStepUploadExpungedFiles = 17,
        kStepUploadPendingResources = 30,
        kStepGetActivityFeed = 31,
        // Before a first sync merges the library with an online library that holds references.
        kStepCheckMerge = 32,
    };

    // Starts ticking at once; the run keeps itself until it has finished.
    static CBasePtr<SyncRun> Start(Library& library, const Quillmark::SyncAccount& account,
                                   CBasePtr<Quillmark::ISyncObserver> observer);
    ~SyncRun() override;
    static bool IsSyncing(const Library& library);

    bool IsRunning() const override { return m_running; }
    void Cancel() override;
    void SyncAgain() override;

    Library& library() const { return *m_context.library; }

private:
    SyncRun(Library& library, const Quillmark::SyncAccount& account,
            CBasePtr<Quillmark::ISyncObserver> observer);

    void tick();
    void schedule();
    void execute();
    // `answerKept`: an upload's, whose answer, where it has come, is stored even once the run is cancelled.
    void call(
        std::vector<SyncTask::Operation> operations, std::function<void()> done,
        std::function<bool(int)> failed = [](int) { return false; }, bool answerKept = false);
    bool closed() const;
    void fail(int status);
    void failInLibrary(::Status status);
    void finish();
    void progress(const char* caption, long done = 0, long total = 0);

    // Codes 8 and 11 end the run only when the user can't settle them: the first by signing in again, the
    // second by dropping the changes that the server refused. Each is settled once in a run.
    bool settle(int status);
    void signIn();
    // The account is the one that synced the library before, or the user lets it take its place.
    bool checkUser();
    void takeReadOnlyState();
    void beginSync();
    void countUploads();
    void chooseType();
    void layOut(SyncType type);
    void queueUploads();
    // The server's references are read once first, to tell the user how many of them are the library's.
    void previewMerge();
    void prepareChunks(std::int64_t afterUsn);
    bool chunkDue() const;
    bool listedWhole() const;
    void fetch(QMWebSync::SyncChunkType kind, const char* caption);
    void onChunks();
    void showApplied(int step);
    void saveUsns();
    void fetchResource();
    void send();
    void packAhead(ChangeSender::What what);
    void storeAside();
    void storeClientTime(Transaction& transaction);
    void prepareFeed();
    bool feedDue() const;
    void fetchFeed();
    void storeFeed();

    SyncContext m_context;
    CBasePtr<Quillmark::ISyncObserver> m_observer;
    ChunkApplier m_applier{m_context};
    ChangeSender m_sender{m_context};
    std::deque<int> m_steps;
    SyncTask m_task;
    QObject m_ticks;
    CBasePtr<SyncRun> m_self; // While it runs.
    bool m_running = true;
    bool m_ticking = false;
    bool m_busy = false;
    bool m_cancelled = false;
    // Of what was stored or packed while a call was out, which ends the run once that call is back, or at
    // the next step.
    std::exception_ptr m_asideFailure;
    bool m_signedInAgain = false;
    bool m_reverted = false;
    bool m_askedBackup = false;
    bool m_askedMerge = false;
    long m_online = 0, m_matched = 0; // References of the online library, and the library's among them.
    std::set<int> m_previewed;        // The library's references that the preview found.
    std::int64_t m_lastAfter = -1;
    bool m_counted = false;     // The server gave the count of its changes.
    bool m_listedShort = false; // A listing of the server's items ended short of that count, or without one.
    // The chunks that the last page brought, and how many of them the progress has shown as applied.
    struct Page {
        long size = 0, shown = 0;
    } m_page;
    long m_uploads = 0;           // The local changes that there were to send when the uploads began.
    std::future<long> m_counting; // Of those, on the pool.
    std::size_t m_feedRead = 0;   // Entries that the last page of the feed added; 1 before the first.
};

} // namespace Engine
