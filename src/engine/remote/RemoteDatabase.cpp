/*
 * Searches a remote server and hands the records it finds to a sink as XML. The session's searches
 * and fetches run as jobs on the thread pool, while the calling thread polls their futures,
 * interprets the records and delivers them. Initialize comes first, then Search, which opens the
 * session and sets the hits that RequestRecords checks its range against; after that,
 * ServiceConnection or WaitForRecords must be called for the blocks to arrive. An error in any of
 * these steps after Initialize drops the session, so that a new Search is needed.
 */
#include "engine/remote/RemoteDatabase.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/import/Translation.h"
#include "engine/import/filter/Marc.h"
#include "engine/import/filter/TextDecoder.h"
#include "engine/remote/RemoteError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

using OVServices::IProgress;
using Quillmark::FilterParameter;
using Quillmark::IRemoteDatabase;
using namespace std::chrono_literals;

namespace Engine {

namespace {

constexpr auto kWaitingInterval = 10ms;
constexpr int kMarcStartColumn = 8;

// Ties each kind, a bit in the masks below, to the connection's flag for it and the setting that
// holds its value.
constexpr struct {
    IRemoteDatabase::Credential kind;
    FilterParameter flag;
    std::string ServerSettings::* value;
} kCredentials[] = {
    {IRemoteDatabase::Password, FilterParameter::UsePassword, &ServerSettings::password},
    {IRemoteDatabase::UserName, FilterParameter::UseUserId, &ServerSettings::userName},
    {IRemoteDatabase::Group, FilterParameter::UseGroupId, &ServerSettings::group},
};

// Qt waits for them too, but only once the application object is gone, which their network threads need.
void awaitJobsAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine([] { QThreadPool::globalInstance()->waitForDone(); }); });
}

// Unlike that of std::async, the future can be dropped without waiting for the job.
template <class Job>
auto start(Job job)
{
    awaitJobsAtExit();
    // The pool's function must be copyable, which a packaged task isn't, hence the shared pointer.
    // What the job throws is kept for whoever calls get() on the future.
    auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
    auto result = task->get_future();
    QThreadPool::globalInstance()->start([task] {
        // It mostly waits, and so mustn't count against the machine's cores.
        QThreadPool::globalInstance()->releaseThread();
        (*task)();
        // Makes up for releaseThread, so that the pool's count of threads is right again.
        QThreadPool::globalInstance()->reserveThread();
    });
    return result;
}

// The future must be valid, which service() checks before it asks.
template <class Value>
bool isReady(const std::future<Value>& result)
{
    return result.wait_for(0s) == std::future_status::ready;
}

// Qt's events go on being handled during the wait, and isDone is asked before the first wait and
// then about every 10 ms. Cancelling leaves by an exception, on which attempt() abandons the
// session; without a progress there is no cancelling.
void waitUntil(const std::function<bool()>& isDone, IProgress* progress)
{
    QEventLoop wait;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
    tick.start(kWaitingInterval);
    while (!isDone()) {
        Require(!progress || progress->CheckProgress(), Status::Cancelled);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// The record as the log shows it: lines end in a carriage return and one more follows the record,
// so lines A and B become "A\rB\r\r".
std::string readableText(std::string_view record, std::string_view translation)
{
    TextDecoder decoder(translation);
    std::string text;
    if (Marc::IsExchangeFormat(record)) {
        for (const std::string& line : Marc::TakeRecord(record, kMarcStartColumn, decoder))
            text.append(Common::ReplaceAll(line, {&Marc::kSubfieldMark, 1}, "$")) += '\r';
    } else {
        for (const std::string_view line : Common::SplitLines(record))
            text.append(decoder.decode(line)) += '\r';
    }
    return text + '\r';
}

} // namespace

Status RemoteDatabase::Initialize(CBasePtr<Quillmark::IFilter> connection,
                                  Quillmark::IRemoteDatabaseSink& sink)
{
    return Guard([&] {
        m_settings = ServerSettings(*connection);
        Require(!m_settings.host.empty(), Status::NotFound);
        for (const auto& credential : kCredentials)
            m_flaggedCredentials |= connection->number(credential.flag) != 0 ? credential.kind : 0;
        m_fields = SearchFields(*connection);
        m_translation = connection->text(FilterParameter::TextTranslation);
        m_interpreter.emplace(*connection, m_translation);
        // Set last, when nothing can fail any more, since Search takes it as leave to begin. Only
        // the address is kept: the sink must outlive its use here.
        m_sink = &sink;
    });
}

// A kind is needed if it is flagged, not in the settings and not typed yet. An empty value that
// was typed counts as typed, so it isn't asked for again.
int RemoteDatabase::GetCredentialsNeeded() const
{
    const auto& typed = (*m_typed)[serverKey()];
    int needed = 0;
    for (const auto& credential : kCredentials) {
        if ((m_settings.*credential.value).empty() && !typed.contains(credential.kind))
            needed |= credential.kind;
    }
    return needed & m_flaggedCredentials;
}

void RemoteDatabase::SetCredential(Credential kind, std::string_view value)
{
    (*m_typed)[serverKey()][kind] = value;
    // An open session still has the login it was made with; the next search opens one with the new
    // value.
    disconnect();
}

Status RemoteDatabase::Search(std::string_view queryXml, IProgress* progress, Hits& hits)
{
    hits = {};
    return attempt([&] {
        Require(m_sink, Status::RemoteInitialization);
        // Records still pending from an earlier search are given up, with their session; an idle
        // session is kept for this one.
        Cancel();
        const RemoteQuery query = m_fields.translate(queryXml);
        for (;;) {
            try {
                hits = m_hits = search(query, progress);
                return log(wLocalString("IDS_REMOTE_LOG_FOUND", hits.found, getPluralStr(hits.found)));
            } catch (const AuthorizationRequired& refusal) {
                // Either leaves new credentials and no session, so that the next round connects
                // afresh, or throws when the sink declines.
                askForLogin(refusal.realm());
            }
        }
    });
}

Status RemoteDatabase::RequestRecords(int first, int count)
{
    return attempt([&] {
        Require(m_session && !m_block.valid(), Status::RemoteDisconnected);
        // Of 50 offered, 10 from 40 on pass and 11 don't. Subtracting keeps a large count from
        // overflowing. A refused request ends the session too, as any error in attempt() does.
        Require(first >= 0 && count > 0 && count <= m_hits.offered - first, Status::NotFound);
        m_next = first;
        m_end = first + count;
        m_paused = m_hasDelivered = false;
        fetchNextBlock();
    });
}

Status RemoteDatabase::ServiceConnection()
{
    return attempt([&] { service(); });
}

Status RemoteDatabase::WaitForRecords(IProgress* progress)
{
    return attempt([&] {
        const ProgressScope waiting(progress, 0, "IDS_REMOTE_SEARCHING");
        // While paused, service() does nothing, and the wait would not end.
        m_paused = false;
        waitUntil([&] { return service(), GetPendingCount() == 0; }, progress);
    });
}

void RemoteDatabase::Cancel()
{
    if (GetPendingCount() == 0)
        return;
    disconnect();
    log(wLocalString("IDS_REMOTE_LOG_CANCELLED"));
}

// Holds the user name of the settings, not a typed one, so that typing a name doesn't change where
// the credentials are found.
std::string RemoteDatabase::serverKey() const
{
    return Common::Join(
        std::array{m_settings.host, m_settings.port, m_settings.database, m_settings.userName}, "\n");
}

ServerSettings RemoteDatabase::settingsWithLogin() const
{
    ServerSettings settings = m_settings;
    const auto& typed = (*m_typed)[serverKey()];
    for (const auto& credential : kCredentials) {
        // For a web address, typed values count without a flag too; otherwise a login just asked
        // for would not be sent.
        const bool isWanted = (m_flaggedCredentials & credential.kind) || settings.isWebAddress();
        if (isWanted && typed.contains(credential.kind))
            settings.*credential.value = typed.at(credential.kind);
    }
    return settings;
}

// Notes the message of an error, then lets Guard turn it into a status. On failure the session
// goes, and after a refusal also the typed login, so that it is asked for anew.
Status RemoteDatabase::attempt(const std::function<void()>& action)
{
    m_errorText.clear();
    const Status status = Guard([&] {
        try {
            action();
        } catch (const RemoteError& error) {
            m_errorText = Common::ToUTF8(error.message());
            throw;
        } catch (const TranslationError& error) { // As when YAZ can't be loaded.
            m_errorText = Common::ToUTF8(error.message());
            throw;
        }
    });
    if (status == Status::Ok)
        return status;
    disconnect();
    if (status == Status::RemoteRefused)
        m_typed->erase(serverKey());
    log(status == Status::Cancelled ? wLocalString("IDS_REMOTE_LOG_CANCELLED")
        : m_errorText.empty()       ? OVServices::StatusMessage(status)
                                    : Common::UTF8ToWide(m_errorText));
    return status;
}

IRemoteDatabase::Hits RemoteDatabase::search(const RemoteQuery& query, IProgress* progress)
{
    const ProgressScope waiting(progress, 0, "IDS_REMOTE_SEARCHING");
    if (!m_session) {
        log(wLocalString("IDS_REMOTE_CONNECTING", m_settings.shownHost()));
        m_session = Session::For(settingsWithLogin());
    }
    const std::string text = m_session->write(query);
    log(wLocalString("IDS_REMOTE_LOG_SEARCH", text));
    // The job has its own hold on the session and a copy of the text, as it may still run after a
    // cancelled wait has let go of both.
    auto hits = start([session = m_session, text] { return session->search(text); });
    waitUntil([&] { return isReady(hits); }, progress);
    // Throws here what the search threw in its job, such as the AuthorizationRequired that Search
    // answers.
    return hits.get();
}

void RemoteDatabase::askForLogin(const std::string& realm)
{
    m_typed->erase(serverKey());
    std::string userName = m_settings.userName, password;
    Require(m_sink->OnAuthorizationRequired(m_settings.shownHost(), realm, userName, password),
            Status::Cancelled);
    SetCredential(UserName, userName);
    SetCredential(Password, password);
}

void RemoteDatabase::service()
{
    if (m_paused || !m_block.valid() || !isReady(m_block))
        return;
    // Leaves the future invalid, so that no block is taken twice.
    const Session::Records records = m_block.get();
    // The same count that fetchNextBlock asked for, as m_next hasn't moved since.
    const int requested = std::min(GetPendingCount(), m_session->blockSize());
    m_next += requested;
    log(wLocalString("IDS_REMOTE_LOG_RETRIEVED", m_next - requested + 1, m_next));
    // The next block is fetched while this one is interpreted. With blocks of 20, a request for 50
    // comes as 20, 20 and 10.
    if (GetPendingCount() > 0)
        fetchNextBlock();
    deliver(records, requested);
}

void RemoteDatabase::fetchNextBlock()
{
    const int count = std::min(GetPendingCount(), m_session->blockSize());
    m_block = start([session = m_session, first = m_next, count] { return session->fetch(first, count); });
}

void RemoteDatabase::deliver(const Session::Records& records, int requested)
{
    std::string xml;
    int read = 0;
    for (const std::string& record : records) {
        m_log.records += readableText(record, m_translation);
        m_interpreter->read(record, [&](RecordDraft&& draft, std::size_t) {
            // Of a server that sends more than it was asked for, only those asked for: 500 in place of 20
            // went into the library.
            if (read == requested)
                return;
            QMRecord fromServer = draft.toRecord();
            RemoveControls(fromServer);
            AppendRecordXml(xml, fromServer);
            ++read;
        });
    }
    if (read < requested)
        log(wLocalString("IDS_REMOTE_LOG_UNREADABLE", requested - read));
    // Unreadable records are only logged as long as something of the request arrives: if the first
    // block yields none and the last yields 3, there is no error.
    m_hasDelivered = m_hasDelivered || read > 0;
    if (!m_hasDelivered && GetPendingCount() == 0)
        throw RemoteError(Status::RemoteReadRecord, wLocalString("IDS_REMOTE_UNREADABLE"));
    using namespace RecordXml;
    if (read > 0)
        ThrowOnError(m_sink->OnImportRecords(
            std::string(kDeclaration).append(kExportOpening).append(xml).append(kExportClosing)));
}

// Doesn't wait for a running job, which keeps the session alive until it ends; its result is
// dropped.
void RemoteDatabase::disconnect()
{
    if (m_session)
        m_session->abandon();
    m_session.reset();
    m_block = {};
    m_next = m_end = 0;
}

void RemoteDatabase::log(const std::wstring& line)
{
    m_log.status.append(Common::ToUTF8(line)) += '\r';
}

} // namespace Engine
