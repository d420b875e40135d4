#pragma once

#include "desktop/fulltext/engine/FFTSessionSettings.h"
#include "desktop/fulltext/engine/FullTextBatchedQueryHandler.h"
#include "desktop/fulltext/engine/FullTextDomainAccessMgr.h"
#include "desktop/fulltext/engine/FullTextStats.h"
#include "desktop/fulltext/engine/IFindFullTextRecSink.h"
#include "desktop/fulltext/rules/ScrapingRules.h"
#include "desktop/shell/idle/CIdleTask.h"
#include "services/IRecordList.h"

#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CFindFullTextEngine;

// Runs find full text for every library window of the application: queues a task for each record, runs at
// most four engines at once in idle slices on the main thread, hands them the rules, and tells each client's
// sink how its records fared. Before the first record it fetches the rules and the links service's address.
// It parks while its engines wait for the network or for a domain to open, and wakes when they can go on.
class CFindFullTextTasks : public CIdleTask {
public:
    static constexpr int kMaxRunning = 4;

    // Asks the user to sign in at the address, with or without a Cancel button; true when they did.
    using SignIn = std::function<bool(const std::wstring& address, bool withCancel)>;

    // Loads the rules from the links service's data, or from where else they are; false when none load.
    using LoadRules = std::function<bool(ScrapingRules& rules, const std::string& data)>;
    static bool LoadFromSources(ScrapingRules& rules, const std::string& data) { return rules.Init(data); }

    explicit CFindFullTextTasks(CFullTextDomainAccessMgr::Clock clock = CFullTextDomainAccessMgr::SystemClock,
                                LoadRules loadRules = LoadFromSources);
    ~CFindFullTextTasks() override;

    void AddRecords(IFindFullTextRecSink* sink, const OVServices::IRecordList& records);
    void CancelTasksForSink(IFindFullTextRecSink* sink);
    bool HaveTasksForSink(const IFindFullTextRecSink* sink) const;
    // Whether any engine, paused or not, waits for a reply from the web.
    bool IsFetching() const;

    // Opens a session with a caller's settings for the next run; false while one exists.
    bool StartFindFullTextSession(const OVServices::FindFullTextSession& session,
                                  CBasePtr<OVServices::IFindFullTextCallback> callback);
    CFFTSessionSettings& GetSessionSettings() { return m_settings; }

    static int GetMaxRecordLimit();
    // By how many records a run on `count` more would go over the limit.
    int WillExceedMaxRecordLimit(int count) const;
    // False while a session exists.
    bool CanUseFindFullText() const;
    bool CanUseOpenURLResolver(std::wstring& out) const;
    bool CanUseAuthenticate() const;
    // True when there is nothing to sign in to, or the user signed in.
    bool Authenticate(bool withCancelButton);
    // The same, but at once when the user already signed in in this run.
    bool CheckAuthentication(bool withCancelButton);
    void SetSignIn(SignIn signIn) { m_signIn = std::move(signIn); }

    // What engines use.
    const CFFTSessionSettings& settings() const { return m_settings; }
    CFullTextDomainAccessMgr& pacing() { return m_pacing; }
    CFullTextBatchedQueryHandler& batches() { return m_batches; }
    CFullTextStats& statistics() { return m_statistics; }
    int nextRecordStatsNumber() { return m_nextRecordStats++; }
    // Without an endpoint the user is told that the links service is missing: `answer` says what it answered
    // in its place, empty where it could not be reached.
    void SetEndpointAndSignatures(const std::wstring& webServer, const std::string& endpoint,
                                  const std::string& rulesData, const std::wstring& answer = {});
    // Something that an engine waited for has come.
    void wake();

    // The statistics of the last run that ended.
    const std::string& lastSessionStats() const { return m_lastSession; }
    // The proposed name of a record's PDF.
    static std::wstring MakeFilenameFromRec(const QMRecord& record);

private:
    enum class State { NoRules, Initialising, Ready };
    struct PendingTask {
        IFindFullTextRecSink* sink;
        RecordId id;
    };

    bool OnIdleTask() override;
    bool RunSlice();
    static bool RunEngine(CFindFullTextEngine& engine);
    void CheckPendingTasks();
    // The next task whose client isn't paused.
    bool GetNextRec(PendingTask& task, IFindFullTextRecSink::Record& record);
    static bool IsPaused(const IFindFullTextRecSink* sink);
    // The running engines whose client isn't paused. Of these, the oldest four run: a paused library's
    // records leave the way to another's, and when it resumes, no more than four go on at once.
    int Active() const;
    std::vector<bool> MayRun() const;
    void StartInitTask(const std::wstring& webServer, bool logging);
    void OnTaskComplete(CFindFullTextEngine* engine);
    void RecordStatsClose();
    void FailWithoutRules();
    void RetireActiveScrapingRules();
    void PurgeRetiredScrapingRules();
    bool DecrementRecCountForSink(IFindFullTextRecSink* sink, int n);
    bool AnyWork() const;
    void WakeAtNextOpening();
    static bool AlreadyHasFullText(const IFindFullTextRecSink::Record& record, const std::wstring& fileName);

    std::map<IFindFullTextRecSink*, int> m_outstanding;
    std::deque<PendingTask> m_pending;
    std::vector<std::unique_ptr<CFindFullTextEngine>> m_running;
    const CFindFullTextEngine* m_initTask = nullptr; // The one that fetches the rules, while it runs.
    size_t m_nextEngine = 0;                         // Where the next slice begins.
    std::vector<std::unique_ptr<CFindFullTextEngine>> m_cancelled; // Deleted outside their own calls.
    State m_state = State::NoRules;
    bool m_cancelling = false;
    bool m_idling = false;
    std::wstring m_rulesWebServer;
    std::string m_linksEndpoint;
    std::unique_ptr<ScrapingRules> m_activeRules;
    std::vector<std::unique_ptr<ScrapingRules>> m_retiredRules;
    CFullTextBatchedQueryHandler m_batches;
    CFullTextDomainAccessMgr m_pacing;
    bool m_authenticated = false;
    long m_nextTaskId = 1;
    CFFTSessionSettings m_settings;
    int m_nextRecordStats = 1;
    CFullTextStats m_statistics;
    std::string m_lastSession;
    SignIn m_signIn;
    LoadRules m_loadRules;
    QTimer m_pacingTimer;
};
