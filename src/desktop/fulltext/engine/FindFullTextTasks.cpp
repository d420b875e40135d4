#include "desktop/fulltext/engine/FindFullTextTasks.h"

#include "desktop/fulltext/engine/FindFullTextEngine.h"
#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int kDefaultLimit = 250;
constexpr size_t kTitleCharacters = 20;
constexpr int kMsPerSecond = 1000;
constexpr qint64 kSliceMs = 8;

// Trailing blanks, commas and periods, then leading blanks; a text of nothing else stays as it is.
std::wstring TrimField(std::wstring text)
{
    const size_t last = text.find_last_not_of(L" ,.");
    if (last == std::wstring::npos)
        return text;
    text.erase(last + 1);
    return text.substr(text.find_first_not_of(L' '));
}

std::wstring FirstLine(const std::wstring& text)
{
    return text.substr(0, text.find_first_of(L"\r\n"));
}

} // namespace

CFindFullTextTasks::CFindFullTextTasks(CFullTextDomainAccessMgr::Clock clock, LoadRules loadRules)
    : m_pacing(std::move(clock)), m_loadRules(std::move(loadRules))
{
    m_pacingTimer.setSingleShot(true);
    QObject::connect(&m_pacingTimer, &QTimer::timeout, [this] { wake(); });
}

CFindFullTextTasks::~CFindFullTextTasks()
{
    StopIdling();
    // A run that the end of the program interrupts keeps its statistics, and its log where logs are kept.
    try {
        RecordStatsClose();
    } catch (...) {
    }
    m_running.clear();
    m_cancelled.clear();
}

int CFindFullTextTasks::GetMaxRecordLimit()
{
    const int limit = Common::Preferences::nFindFullTextMaxRecords;
    return limit > 0 ? limit : kDefaultLimit;
}

int CFindFullTextTasks::WillExceedMaxRecordLimit(int count) const
{
    int inUse = count + static_cast<int>(m_running.size() + m_pending.size());
    if (m_state == State::Initialising)
        --inUse; // The task that fetches the rules holds no record.
    return std::max(0, inUse - GetMaxRecordLimit());
}

bool CFindFullTextTasks::StartFindFullTextSession(const OVServices::FindFullTextSession& session,
                                                  CBasePtr<OVServices::IFindFullTextCallback> callback)
{
    return m_settings.StartSession(session, std::move(callback));
}

bool CFindFullTextTasks::CanUseFindFullText() const
{
    if (m_settings.SessionExists())
        return false;
    if (m_settings.IsCIXLinksEnabled() || m_settings.IsPubMedEnabled() || m_settings.IsDOIEnabled())
        return true;
    std::wstring resolver;
    return m_settings.IsOpenURLEnabled() && m_settings.GetOpenURLResolver(resolver);
}

bool CFindFullTextTasks::CanUseOpenURLResolver(std::wstring& out) const
{
    out.clear();
    std::wstring resolver;
    if (!m_settings.GetOpenURLResolver(resolver) || !m_activeRules ||
        m_activeRules->openurl.IsExcludedResolver(Rules::Lower(resolver)))
        return false;
    out = resolver;
    return true;
}

bool CFindFullTextTasks::CanUseAuthenticate() const
{
    std::wstring address;
    return m_settings.GetAuthenticationUrl(address);
}

bool CFindFullTextTasks::Authenticate(bool withCancelButton)
{
    std::wstring address;
    if (!m_settings.GetAuthenticationUrl(address))
        return true;
    m_authenticated = m_signIn && m_signIn(address, withCancelButton);
    return m_authenticated;
}

bool CFindFullTextTasks::CheckAuthentication(bool withCancelButton)
{
    return m_authenticated || !CanUseAuthenticate() || Authenticate(withCancelButton);
}

std::wstring CFindFullTextTasks::MakeFilenameFromRec(const QMRecord& record)
{
    std::wstring title = record.GetField(Field::Title).text();
    if (title.size() > kTitleCharacters)
        title.resize(kTitleCharacters);
    std::wstring name = TrimField(FirstAuthor(record.GetField(Field::Author).text())) + L"-" +
                        TrimField(record.GetField(Field::Year).text()) + L"-" + TrimField(title) + L".pdf";
    for (wchar_t& c : name) {
        // Line breaks and other control characters would make a name that can't be typed or shown.
        if (c < 0x20 || c == 0x7F || std::wstring_view(L"\"*/:<>?\\|").find(c) != std::wstring_view::npos)
            c = L'_';
    }
    return name;
}

bool CFindFullTextTasks::AlreadyHasFullText(const IFindFullTextRecSink::Record& record,
                                            const std::wstring& fileName)
{
    if (record.attachments.empty())
        return false;
    const std::wstring last = FirstLine(record.record.GetField(Field::OriginalFileNames).text());
    const auto has = [&](const std::wstring& name) {
        return std::ranges::find(record.attachments, name) != record.attachments.end();
    };
    return (!last.empty() && has(last)) || has(fileName);
}

void CFindFullTextTasks::AddRecords(IFindFullTextRecSink* sink, const OVServices::IRecordList& records)
{
    if (sink && records.GetCount() > 0) {
        m_statistics.OpenSession();
        if (m_state == State::NoRules) {
            std::wstring server;
            m_settings.GetQMWebServer(server);
            StartInitTask(server, m_settings.GetEnableLogs());
        }
        for (const RecordId& id : records.GetRecordIDs()) {
            m_pending.push_back({sink, id});
            ++m_outstanding[sink];
        }
        wake();
    }
    CheckPendingTasks();
}

void CFindFullTextTasks::StartInitTask(const std::wstring& webServer, bool logging)
{
    m_state = State::Initialising;
    RetireActiveScrapingRules();
    m_activeRules = std::make_unique<ScrapingRules>();
    m_loadRules(*m_activeRules, {});
    m_running.push_back(std::make_unique<CFindFullTextEngine>(
        nullptr, RecordId(), IFindFullTextRecSink::Record(), std::wstring(), m_nextTaskId++, *this,
        *m_activeRules, std::string(), webServer, logging));
    m_initTask = m_running.back().get();
    wake();
}

void CFindFullTextTasks::SetEndpointAndSignatures(const std::wstring& webServer, const std::string& endpoint,
                                                  const std::string& rulesData, const std::wstring& answer)
{
    m_rulesWebServer = webServer;
    m_linksEndpoint = endpoint;
    RetireActiveScrapingRules();
    m_activeRules = std::make_unique<ScrapingRules>();
    if (m_loadRules(*m_activeRules, rulesData)) {
        m_batches.SetBatchSize(m_activeRules->pubmed.batchSize);
        m_pacing.Clear();
        m_pacing.SetRules(m_activeRules->domainAccess);
        m_state = State::Ready;
    } else {
        FailWithoutRules();
    }
    if (endpoint.empty()) {
        // Shown once the slice is over, so that no engine waits in it.
        QTimer::singleShot(0, [webServer, answer] {
            PresentAlert({.kind = Alert::Kind::Warning,
                          .text = answer.empty()
                                      ? wLocalString("IDS_FULLTEXT_BAD_SOAP_ENDPOINT", webServer)
                                      : wLocalString("IDS_FULLTEXT_LINKS_ANSWERED", webServer, answer)});
        });
    }
    wake();
}

void CFindFullTextTasks::FailWithoutRules()
{
    // Nobody waits for rules that didn't come, and the next run tries again.
    m_state = State::NoRules;
    std::vector<IFindFullTextRecSink*> waiting;
    for (const PendingTask& task : std::exchange(m_pending, {})) {
        if (std::ranges::find(waiting, task.sink) == waiting.end())
            waiting.push_back(task.sink);
    }
    for (IFindFullTextRecSink* sink : waiting) {
        m_outstanding.erase(sink);
        sink->OnComplete();
    }
    QTimer::singleShot(0, [] {
        PresentAlert({.kind = Alert::Kind::Warning, .text = wLocalString("IDS_FULLTEXT_NO_RULES")});
    });
}

void CFindFullTextTasks::RetireActiveScrapingRules()
{
    if (m_activeRules)
        m_retiredRules.push_back(std::move(m_activeRules));
}

void CFindFullTextTasks::PurgeRetiredScrapingRules()
{
    for (auto rules = m_retiredRules.begin(); rules != m_retiredRules.end(); ++rules) {
        if (std::ranges::none_of(
                m_running, [&](const auto& engine) { return engine->GetScrapingRules() == rules->get(); })) {
            m_retiredRules.erase(rules);
            return;
        }
    }
}

bool CFindFullTextTasks::DecrementRecCountForSink(IFindFullTextRecSink* sink, int n)
{
    const auto found = m_outstanding.find(sink);
    if (n <= 0 || found == m_outstanding.end())
        return false;
    if (n >= found->second) {
        m_outstanding.erase(found);
        return true;
    }
    found->second -= n;
    return false;
}

bool CFindFullTextTasks::IsPaused(const IFindFullTextRecSink* sink)
{
    return sink && sink->IsPaused();
}

bool CFindFullTextTasks::IsFetching() const
{
    return std::ranges::any_of(m_running, [](const auto& engine) { return engine->IsFetching(); });
}

int CFindFullTextTasks::Active() const
{
    return static_cast<int>(
        std::ranges::count_if(m_running, [](const auto& engine) { return !IsPaused(engine->GetRecSink()); }));
}

std::vector<bool> CFindFullTextTasks::MayRun() const
{
    std::vector<bool> may(m_running.size());
    int taken = 0;
    for (size_t i = 0; i < m_running.size() && taken < kMaxRunning; ++i) {
        if (!IsPaused(m_running[i]->GetRecSink())) {
            may[i] = true;
            ++taken;
        }
    }
    return may;
}

bool CFindFullTextTasks::GetNextRec(PendingTask& task, IFindFullTextRecSink::Record& record)
{
    for (auto next = m_pending.begin(); next != m_pending.end();) {
        if (IsPaused(next->sink)) {
            ++next;
            continue;
        }
        task = *next;
        next = m_pending.erase(next);
        record = {};
        if (task.sink->OnGetRec(task.id, record))
            return true;
        if (DecrementRecCountForSink(task.sink, 1))
            task.sink->OnComplete();
    }
    return false;
}

void CFindFullTextTasks::CheckPendingTasks()
{
    if (m_cancelling)
        return;
    // Without rules nothing starts, but a run that ended for want of them still ends.
    while (m_state == State::Ready && !m_pending.empty() && Active() < kMaxRunning) {
        std::wstring server;
        m_settings.GetQMWebServer(server);
        if (server != m_rulesWebServer) {
            StartInitTask(server, false);
            return;
        }
        PendingTask task;
        IFindFullTextRecSink::Record record;
        if (!GetNextRec(task, record))
            break;
        const std::wstring fileName = MakeFilenameFromRec(record.record);
        if (AlreadyHasFullText(record, fileName)) {
            task.sink->OnAttachFile(task.id, {}, {}, {}, true, {});
            task.sink->OnRecComplete(task.id);
            if (DecrementRecCountForSink(task.sink, 1))
                task.sink->OnComplete();
            continue;
        }
        m_running.push_back(std::make_unique<CFindFullTextEngine>(
            task.sink, task.id, std::move(record), fileName, m_nextTaskId++, *this, *m_activeRules,
            m_linksEndpoint, std::wstring(), m_settings.GetEnableLogs()));
    }
    if (m_running.empty()) {
        // Records that wait for a paused library belong to this session still: it ends once none wait.
        if (m_pending.empty())
            RecordStatsClose();
        StopIdling();
        m_idling = false;
    }
}

void CFindFullTextTasks::wake()
{
    if (!m_idling) {
        m_idling = true;
        StartIdling();
    }
}

bool CFindFullTextTasks::AnyWork() const
{
    if (m_state == State::Ready && Active() < kMaxRunning &&
        std::ranges::any_of(m_pending, [](const PendingTask& task) { return !IsPaused(task.sink); }))
        return true;
    const std::vector<bool> may = MayRun();
    for (size_t i = 0; i < m_running.size(); ++i) {
        if (may[i] && m_running[i]->HasWork())
            return true;
    }
    return false;
}

void CFindFullTextTasks::WakeAtNextOpening()
{
    // When the first that waits may have its domain: one that opens sooner only to the task that let it go
    // wakes nobody else.
    double wait = m_batches.FirstOpensIn();
    const std::vector<bool> may = MayRun();
    for (size_t i = 0; i < m_running.size(); ++i) {
        if (may[i] && m_running[i]->WaitsForDomain()) {
            const double opens = m_running[i]->DomainOpensIn();
            wait = wait < 0 ? opens : std::min(wait, opens);
        }
    }
    if (wait < 0)
        return;
    // Just after the domain opens, since a delay is passed only when it is exceeded.
    m_pacingTimer.start(static_cast<int>(wait * kMsPerSecond) + 1);
}

bool CFindFullTextTasks::OnIdleTask()
{
    // A failure is left behind with the step that met it, so that the run, and every run after it, go on.
    try {
        return RunSlice();
    } catch (...) {
        return true;
    }
}

bool CFindFullTextTasks::RunEngine(CFindFullTextEngine& engine)
{
    try {
        return engine.RunTaskLoop();
    } catch (...) {
        // A search that fails ends with what it found; one that fails again as it ends, as it stands.
        return !engine.Abandon();
    }
}

bool CFindFullTextTasks::RunSlice()
{
    m_cancelled.clear();
    m_pacing.Refresh();
    CheckPendingTasks();
    // Engines are visited oldest first, so that of those waiting for a domain, the one that has waited
    // longest takes it when it opens. Attaching a file writes the library, which takes a while: once an
    // engine has done that, the others wait for the next slice, so that the window gets its turn; a slice
    // that runs out of time goes on from where it stopped in the next.
    QElapsedTimer slice;
    slice.start();
    bool outOfTime = false;
    const std::vector<bool> may = MayRun();
    // Wherever the slice goes on, the domains that have opened go first to those that have waited longest.
    bool ended = false;
    for (size_t i = 0; i < m_running.size() && !ended; ++i) {
        CFindFullTextEngine* engine = m_running[i].get();
        if (may[i] && engine->WaitsForDomain() && engine->HasWork() && RunEngine(*engine)) {
            OnTaskComplete(engine);
            ended = true;
        }
    }
    for (size_t visited = 0; visited < m_running.size() && !ended; ++visited) {
        if (slice.elapsed() >= kSliceMs) {
            outOfTime = true;
            break;
        }
        m_nextEngine %= m_running.size();
        if (!may[m_nextEngine]) {
            ++m_nextEngine;
            continue;
        }
        CFindFullTextEngine* engine = m_running[m_nextEngine++].get();
        if (RunEngine(*engine)) {
            OnTaskComplete(engine);
            break;
        }
    }
    if (!outOfTime)
        m_nextEngine = 0;
    const bool batched = m_batches.CheckTasks();
    m_settings.CheckEndSession(OVServices::Status::Ok);
    if (batched || AnyWork())
        return true;
    // Everyone waits: for the network, which wakes us, or for a domain to open.
    m_idling = false;
    if (!m_running.empty() || m_batches.HasWaitingTasks())
        WakeAtNextOpening();
    return false;
}

void CFindFullTextTasks::OnTaskComplete(CFindFullTextEngine* engine)
{
    IFindFullTextRecSink* sink = engine->GetRecSink();
    const bool cancelled = engine->IsCancelled();
    const auto found = std::ranges::find_if(m_running, [&](const auto& e) { return e.get() == engine; });
    std::unique_ptr<CFindFullTextEngine> ended = std::move(*found);
    m_running.erase(found);
    const bool fetchedRules = engine == m_initTask;
    if (fetchedRules)
        m_initTask = nullptr;
    ended.reset();
    PurgeRetiredScrapingRules();
    // The task that fetches the rules ends by handing them over, unless it failed on its way.
    if (fetchedRules && m_state == State::Initialising)
        FailWithoutRules();
    CheckPendingTasks();
    if (sink && DecrementRecCountForSink(sink, 1) && !cancelled)
        sink->OnComplete();
}

void CFindFullTextTasks::CancelTasksForSink(IFindFullTextRecSink* sink)
{
    if (m_running.empty() && m_pending.empty())
        return;
    m_cancelling = true;
    std::erase_if(m_pending, [&](const PendingTask& task) { return !sink || task.sink == sink; });
    for (auto engine = m_running.begin(); engine != m_running.end();) {
        const IFindFullTextRecSink* own = (*engine)->GetRecSink();
        if (own && (!sink || own == sink)) {
            // An engine that fails to stop is stopped all the same: nothing of it runs again.
            try {
                (*engine)->Cancel();
            } catch (...) {
            }
            m_cancelled.push_back(std::move(*engine));
            engine = m_running.erase(engine);
        } else {
            ++engine;
        }
    }
    try {
        m_batches.RemoveTasksForSink(sink);
    } catch (...) {
    }
    if (sink)
        m_outstanding.erase(sink);
    else
        m_outstanding.clear();
    m_cancelling = false;
    CheckPendingTasks();
    wake();
}

bool CFindFullTextTasks::HaveTasksForSink(const IFindFullTextRecSink* sink) const
{
    const auto found = m_outstanding.find(const_cast<IFindFullTextRecSink*>(sink));
    return (found != m_outstanding.end() && found->second > 0) ||
           std::ranges::any_of(m_running, [&](const auto& engine) { return engine->GetRecSink() == sink; });
}

void CFindFullTextTasks::RecordStatsClose()
{
    if (!m_statistics.IsSessionOpen())
        return;
    std::string signatures, families, domains;
    if (m_activeRules)
        m_activeRules->signatures.GenerateLogStats(signatures, families);
    m_pacing.GenerateLogStats(domains);
    m_lastSession = m_statistics.CloseSession(m_settings, signatures, families, domains);
    m_settings.SetSessionComplete(m_lastSession);
    // The task may have parked for good: the session ends once the work of this call is over.
    QTimer::singleShot(0, &m_pacingTimer, [this] { m_settings.CheckEndSession(OVServices::Status::Ok); });
    if (!m_settings.GetEnableLogs())
        return;
    QFile file(Platform::Folders::logs(CFindFullTextEngine::kLogFolder) + "/Session.xml");
    if (Platform::Folders::openLog(file, QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(m_lastSession.data(), static_cast<qint64>(m_lastSession.size()));
}
