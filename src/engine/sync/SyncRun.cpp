#include "engine/sync/SyncRun.h"

#include "engine/core/Guard.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "engine/sync/DatabaseSync.h"
#include "foundation/identity/Uuid.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "web/SitePrefs.h"
#include "web/sync/SyncFailures.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

using namespace QMWebSync;
using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Engine {

namespace {

constexpr auto kSlice = std::chrono::milliseconds(15);
// Fewer changes to send than this are counted where they are; more, in a large library, on the pool, the
// window's turns waiting a slice at a time.
constexpr std::int64_t kCountedHere = 1000;
constexpr auto kCountingSlice = std::chrono::milliseconds(5);
constexpr std::size_t kKeptActivities = 500;
constexpr int kCancelled = kCancelledSync;

std::vector<const SyncRun*> gRunning;

} // namespace

CBasePtr<SyncRun> SyncRun::Start(Library& library, const Quillmark::SyncAccount& account,
                                 CBasePtr<Quillmark::ISyncObserver> observer)
{
    CBasePtr<SyncRun> run(new SyncRun(library, account, std::move(observer)));
    run->m_self = run;
    gRunning.push_back(run.get());
    run->m_steps.push_back(kStepStartSync);
    run->schedule();
    return run;
}

SyncRun::SyncRun(Library& library, const Quillmark::SyncAccount& account,
                 CBasePtr<Quillmark::ISyncObserver> observer)
    : m_observer(std::move(observer))
{
    m_context.library = &library;
    m_context.bag = SyncBag(library, account);
    m_context.bag->SetInfo(Transfer::kSyncChunks, &m_context.chunks);
    m_context.bag->SetInfo(Transfer::kRecordMap, &m_context.records);
    m_context.bag->SetInfo(Transfer::kRecordCalls, &m_context.recordCalls);
    m_context.bag->SetInfo(Transfer::kGUIDs, &m_context.guids);
    // The log that the run's commits fill is put into the file while a call waits for the server, and only
    // then, so that no commit of the run, on the main thread, waits for the disk to start it again.
    library.holdCheckpoints(true);
    m_task.setBetweenCalls([&library] { return library.checkpointWhileUnchanged(); });
}

SyncRun::~SyncRun()
{
    std::erase(gRunning, this);
}

bool SyncRun::IsSyncing(const Library& library)
{
    return std::ranges::any_of(gRunning, [&](const SyncRun* run) { return &run->library() == &library; });
}

void SyncRun::Cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    m_task.Cancel();
    schedule();
}

void SyncRun::SyncAgain()
{
    if (!m_running)
        return;
    // The feed is read by the sync that follows, once it has everything.
    if (!m_steps.empty() && m_steps.back() == kStepGetActivityFeed)
        m_steps.pop_back();
    if (m_steps.empty() || m_steps.back() != kStepStartSync)
        m_steps.push_back(kStepStartSync);
}

void SyncRun::schedule()
{
    if (m_ticking || !m_running)
        return;
    m_ticking = true;
    QTimer::singleShot(0, &m_ticks, [this] {
        m_ticking = false;
        tick();
    });
}

void SyncRun::tick()
{
    if (m_busy || !m_running || m_task.isBusy())
        return;
    // One that began before the run starts the log again: the run's steps write only once it is done.
    if (m_context.library->isCheckpointing()) {
        QTimer::singleShot(kSlice, &m_ticks, [this] { schedule(); });
        return;
    }
    m_busy = true;
    try {
        if (m_cancelled || closed())
            fail(kCancelled);
        else if (m_asideFailure)
            std::rethrow_exception(std::exchange(m_asideFailure, nullptr));
        else if (m_steps.empty())
            finish();
        else
            execute();
    } catch (int status) {
        fail(status);
    } catch (const StatusError& failure) {
        failInLibrary(failure.status());
    } catch (...) {
        fail(kOtherFailure);
    }
    m_busy = false;
    if (m_running && !m_task.isBusy())
        schedule();
}

void SyncRun::progress(const char* caption, long done, long total)
{
    if (m_observer)
        m_observer->OnSyncProgress(caption, done, total);
}

void SyncRun::call(std::vector<SyncTask::Operation> operations, std::function<void()> done,
                   std::function<bool(int)> failed, bool answerKept)
{
    m_task.Invoke(std::move(operations), m_context.bag,
                  [this, done = std::move(done), failed = std::move(failed), answerKept](int status) {
                      // What this asks the user serves events, which must not tick meanwhile.
                      m_busy = true;
                      try {
                          // What the last call brought ends the run as this one comes back, when it
                          // couldn't be stored; a batch's answer waits for the next one's turn.
                          if (m_asideFailure && !closed())
                              std::rethrow_exception(std::exchange(m_asideFailure, nullptr));
                          if (m_cancelled || closed()) {
                              // An upload that the server answered before the cancel reached the call keeps
                              // its answer, stored as the run ends: dropped, its references stood as sent
                              // and never answered, to be found among the server's copies again.
                              if (status == 0 && answerKept && !closed())
                                  (void)Guard(done);
                              fail(kCancelled);
                          } else if (status == 0)
                              done();
                          else if (!failed(status))
                              fail(status);
                      } catch (int thrown) {
                          fail(thrown);
                      } catch (const StatusError& failure) {
                          failInLibrary(failure.status());
                      } catch (...) {
                          fail(kOtherFailure);
                      }
                      m_busy = false;
                      schedule();
                  });
}

// A library closed under its run, which the application cancels first, but a caller of the engine may not:
// the run ends as cancelled at its next turn, what the library had stored staying, and touches it no more.
bool SyncRun::closed() const
{
    return !m_context.library->isOpen();
}

void SyncRun::fail(int status)
{
    // What the service answered is kept even so: else its references would go again.
    if (!closed())
        (void)Guard([&] { m_sender.storeAnswered(); });
    if (!m_cancelled && m_running && settle(status))
        return;
    Quillmark::SyncOutcome& outcome = m_context.outcome;
    outcome.status = status;
    outcome.message = status == kCancelled ? std::string() : ToUTF8(m_context.text(Transfer::kMessage));
    outcome.serverErrorCode = ToUTF8(m_context.text(Transfer::kServerErrorCode));
    m_steps.clear();
    finish();
}

// As the library tells it, such as a full disk: the service's status gives the user only a number.
void SyncRun::failInLibrary(::Status status)
{
    m_context.put(Transfer::kMessage, OVServices::StatusMessage(status));
    fail(kOtherFailure);
}

bool SyncRun::settle(int status)
{
    if (closed())
        return false;
    m_context.library->sync().setBatchMode(false);
    if (status == kRegistration && !std::exchange(m_signedInAgain, true)) {
        m_steps = {kStepSignIn};
        return true;
    }
    // Only changes being sent can be dropped for it: a library that is no longer shared with the account
    // refuses its reading too, and keeps what was made here.
    const bool sending = !m_steps.empty() && m_steps.front() >= kStepUploadExpungedFiles &&
                         m_steps.front() <= kStepUploadPendingResources;
    if (status == kAccessDenied && sending && !std::exchange(m_reverted, true) && m_observer &&
        m_observer->AskRevertLocalChanges()) {
        const std::int64_t from = m_applier.revertLocalChanges();
        if (from != m_context.usns.get(SyncUsns::Groups)) {
            Transaction transaction(*m_context.library);
            m_context.usns.update(transaction, std::max<std::int64_t>(from - 1, 0));
            transaction.commit();
        }
        m_steps = {kStepStartSync};
        return true;
    }
    return false;
}

void SyncRun::signIn()
{
    Quillmark::SyncAccount account;
    if (!m_observer)
        throw static_cast<int>(kRegistration);
    // Given up, the sync ends as the user chose, without a word: the refusal is what the user answered.
    if (!m_observer->SignIn(account))
        return fail(kCancelled);
    m_context.put(Transfer::kUser, UTF8ToWide(account.user));
    m_context.put(Transfer::kPassword, UTF8ToWide(account.password));
    // The token of the refused sign-in must not stand in for the new one.
    m_context.put(Transfer::kAuthToken, L"");
    m_context.put(Transfer::kUpdateSequenceNum, L"");
    m_steps.push_front(kStepGetAccountInfo);
}

void SyncRun::finish()
{
    m_applier.dropUnattached();
    if (!closed())
        m_context.library->sync().setBatchMode(false);
    if (m_running)
        m_context.library->holdCheckpoints(false);
    m_running = false;
    std::erase(gRunning, this);
    m_steps.clear();
    if (!closed())
        m_context.outcome.conflicts = static_cast<long>(
            m_context.items()
                .withState(SyncState::Conflict, static_cast<unsigned>(SyncItemType::Reference))
                .size());
    if (m_observer)
        m_observer->OnSyncFinished(m_context.outcome);
    // Let go of itself once the caller's stack has unwound.
    QTimer::singleShot(0, &m_ticks, [self = std::move(m_self)] {});
}

void SyncRun::execute()
{
    const int step = m_steps.front();
    switch (step) {
    case kStepStartSync:
        m_steps.pop_front();
        m_steps.push_front(kStepGetAccountInfo);
        break;
    case kStepGetAccountInfo:
        m_steps.pop_front();
        progress("IDS_SYNC_AUTHORIZING");
        call({&GetAccountInfo}, [this] { m_steps.push_front(kStepBeginSync); });
        break;
    case kStepSignIn:
        m_steps.pop_front();
        signIn();
        break;
    case kStepBeginSync:
        m_steps.pop_front();
        if (checkUser())
            beginSync();
        break;
    case kStepGetSyncState:
        m_steps.pop_front();
        progress("IDS_SYNC_RETRIEVING_ACCOUNT_INFO");
        // A count that the answer leaves out is not the one of a sync before it.
        m_context.put(Transfer::kSyncUpdateCount, L"");
        call({&GetSyncState}, [this] { chooseType(); });
        break;
    case kStepGetGroupSets: fetch(kChunkGroupSet, "IDS_SYNC_RETRIEVING_GROUP_SETS"); break;
    case kStepGetGroups: fetch(kChunkGroup, "IDS_SYNC_RETRIEVING_GROUPS"); break;
    case kStepGetReferences: fetch(kChunkReference, "IDS_SYNC_RETRIEVING_REFERENCES"); break;
    case kStepCheckClientGroupSets:
    case kStepCheckClientGroups:
    case kStepCheckClientReferences:
        m_steps.pop_front();
        if (m_applier.checkClientItems(step == kStepCheckClientGroupSets ? SyncItemType::GroupSet
                                       : step == kStepCheckClientGroups  ? SyncItemType::Group
                                                                         : SyncItemType::Reference))
            queueUploads();
        break;
    case kStepApplyGroupSet:
    case kStepApplyGroup:
    case kStepApplyReference:
        if (m_context.chunks.empty())
            m_steps.pop_front();
        else if (m_applier.applySome(kSlice))
            m_steps.push_front(kStepGetResourceData);
        showApplied(step);
        break;
    case kStepGetResourceData: fetchResource(); break;
    case kStepSaveUsns:
        m_steps.pop_front();
        saveUsns();
        break;
    case kStepGetActivityFeed: fetchFeed(); break;
    case kStepCheckMerge: previewMerge(); break;
    case kStepBeginUploads: countUploads(); break;
    default:
        if (step >= kStepUploadExpungedFiles && step <= kStepUploadPendingResources)
            send();
        else
            m_steps.pop_front();
        break;
    }
}

// In a large library many are counted on a thread of the pool, through a connection of its own, while the
// window is served: where its pages had left the system's cache, counting them on the window's thread, even a
// range of records at a time, read the disk for up to 108 ms at a time at a million references. Counted so,
// the sync items that a first upload sends next are in that cache too. A few, or those of a small library,
// are counted at once: a connection opened for one changed reference took longer than the count.
void SyncRun::countUploads()
{
    if (!m_counting.valid()) {
        const bool large = UploadReadAhead::WorthIn(*m_context.library);
        m_uploads =
            static_cast<long>(SyncItems::countChanges(m_context.library->sql(), large ? kCountedHere : -1));
        if (large && m_uploads >= kCountedHere)
            m_counting = m_sender.countChangesAside();
    }
    if (m_counting.valid()) {
        if (m_counting.wait_for(kCountingSlice) != std::future_status::ready)
            return;
        try {
            m_uploads = m_counting.get();
        } catch (...) {
            // As where the library's file can't be opened again: the library's own connection counts them.
            m_uploads = static_cast<long>(SyncItems::countChanges(m_context.library->sql()));
        }
    }
    m_steps.pop_front();
    progress("IDS_SYNC_SENDING_UPDATES", 0, m_uploads);
}

void SyncRun::beginSync()
{
    m_context.startTime = QDateTime::currentMSecsSinceEpoch();
    m_context.usns.load(*m_context.library);
    m_steps.push_front(kStepGetSyncState);
    if (m_observer)
        m_observer->OnSyncBegun();
}

bool SyncRun::checkUser()
{
    using OVServices::DatabaseProperty;
    Library& library = *m_context.library;
    if (!library.property(DatabaseProperty::SharedLibraryId).value_or("").empty())
        return true; // It syncs with its owner's library, whoever opens it.
    // Stored as the run's own writes are, without waiting for the disk on the window's thread.
    const auto setProperty = [&library](DatabaseProperty property, std::string_view value) {
        library.setSyncDeferred(true);
        const auto deferred = qScopeGuard([&] { library.setSyncDeferred(false); });
        library.setProperty(property, value);
    };
    // What its references are known by online, as where they came from, made once; a copy of the library
    // has it too.
    const auto identify = [&library, &setProperty] {
        if (library.property(DatabaseProperty::LibraryUniqueId).value_or("").empty())
            setProperty(DatabaseProperty::LibraryUniqueId, NewUuidText());
    };
    // Told as what the user can act on, rather than as the store's failure.
    const auto refuse = [this](const char* text) {
        m_context.put(Transfer::kMessage, Common::wLocalString(text));
        throw static_cast<int>(Transfer::kNoValue);
    };
    const std::string user = ToUTF8(m_context.text(Transfer::kUID));
    std::optional<std::string> stored;
    try {
        stored = library.property(DatabaseProperty::SyncUserId);
    } catch (...) {
        refuse("IDS_SYNC_UID_GENERIC_ERROR");
    }
    if (stored && *stored == user && !user.empty()) {
        try {
            identify();
        } catch (...) {
            // Its references go without it until it can be stored.
        }
        return true;
    }
    if (user.empty() || (stored && stored->empty()))
        refuse("IDS_SYNC_UID_MISSING_INFO");
    if (stored && !(m_observer && m_observer->AskForgetAccount())) {
        fail(kCancelled);
        return false;
    }
    bool linked = false;
    try {
        if (stored || !library.property(DatabaseProperty::LastSyncTime).value_or("").empty())
            linked = CreateInstance<DatabaseSync>(library)->PurgeSyncState() == ::Status::Ok;
        else
            linked = true;
        if (linked) {
            identify();
            setProperty(DatabaseProperty::SyncUserId, user);
        }
    } catch (...) {
        linked = false;
    }
    if (!linked)
        refuse("IDS_SYNC_UID_LINK_ERROR");
    return true;
}

void SyncRun::takeReadOnlyState()
{
    using OVServices::DatabaseProperty;
    Library& library = *m_context.library;
    std::wstring readOnly;
    if (library.property(DatabaseProperty::SharedLibraryId).value_or("").empty() ||
        m_context.bag->GetInfo(Transfer::kReadOnly, readOnly) != Transfer::kOK)
        return;
    library.setProperty(DatabaseProperty::SharedLibraryReadOnly, readOnly == L"1" ? "1" : "0");
}

void SyncRun::chooseType()
{
    takeReadOnlyState();
    const std::int64_t fullBefore = m_context.number(Transfer::kFullSyncBefore);
    const std::int64_t recoveryBefore = m_context.number(Transfer::kRecoverySyncBefore);
    const std::int64_t updateCount = m_context.number(Transfer::kSyncUpdateCount, -1);
    m_counted = updateCount >= 0;
    m_context.put(Transfer::kUpdateCount, std::max<std::int64_t>(updateCount, 0));
    const auto lastSync = m_context.library->property(OVServices::DatabaseProperty::LastSyncTime);
    if (lastSync && !lastSync->empty()) {
        const std::int64_t last = NumberOf(UTF8ToWide(*lastSync));
        if (last < recoveryBefore)
            return layOut(SyncType::Recovery);
        if (last < fullBefore)
            return layOut(SyncType::Full);
        if (m_counted && updateCount == m_context.usns.get(SyncUsns::Groups)) {
            Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
            m_context.usns.update(transaction, updateCount);
            storeClientTime(transaction);
            transaction.commit();
            return layOut(SyncType::SendOnly);
        }
        return layOut(SyncType::Incremental);
    }
    // Once for a first sync: not again when it goes on after signing in again or dropping refused changes,
    // nor when a later run takes up one that was broken off, once the server has any of the library.
    const Library& library = *m_context.library;
    const bool asks = !std::exchange(m_askedBackup, true) && m_observer &&
                      library.records().count(Place::Library) + library.records().count(Place::Trash) > 0 &&
                      !m_context.items().anyOnServer();
    if (asks && m_observer->AskBackup() == 2)
        return;
    const bool merges = !std::exchange(m_askedMerge, true) && m_observer &&
                        library.records().count(Place::Library) + library.records().count(Place::Trash) > 0 &&
                        m_context.number(Transfer::kSyncUpdateCount) > 0 && !m_context.items().anyOnServer();
    if (merges) {
        m_context.type = SyncType::First;
        m_steps = {kStepCheckMerge};
        prepareChunks(0);
        m_online = m_matched = 0;
        m_previewed.clear();
        return;
    }
    layOut(SyncType::First);
}

void SyncRun::previewMerge()
{
    if (!chunkDue()) {
        m_steps.pop_front();
        if (m_online == 0 || m_observer->AskMerge(m_online, m_matched))
            layOut(SyncType::First);
        else
            fail(kCancelled);
        return;
    }
    const std::int64_t after = m_context.number(Transfer::kAfterUSN);
    if (after == m_lastAfter)
        throw static_cast<int>(kOtherFailure);
    m_lastAfter = after;
    m_context.put(Transfer::kIncludeReferences, 1);
    m_context.put(Transfer::kIncludeGroups, 0);
    m_context.put(Transfer::kIncludeGroupSets, 0);
    m_context.put(Transfer::kExcludeExpungedItems, 1);
    progress("IDS_SYNC_RETRIEVING_REFERENCES");
    call({&GetFilteredSyncChunk}, [this] {
        m_context.put(Transfer::kAfterUSN, m_context.text(Transfer::kChunkHighUSN));
        for (const CSyncChunk& chunk : m_context.chunks) {
            if (chunk.kind != kChunkReference)
                continue;
            ++m_online;
            if (const auto record = m_applier.matchLocal(chunk, m_previewed)) {
                m_previewed.insert(*record);
                ++m_matched;
            }
        }
        m_context.chunks.clear();
    });
}

void SyncRun::layOut(SyncType type)
{
    m_context.type = type;
    m_steps.clear();
    m_listedShort = false;
    if (type != SyncType::SendOnly) {
        m_steps.push_back(kStepGetGroupSets);
        prepareChunks(type == SyncType::Incremental ? m_context.usns.get(SyncUsns::GroupSets) : 0);
        m_steps.insert(m_steps.end(), {kStepGetGroups, kStepGetReferences, kStepSaveUsns});
    }
    m_uploads = 0;
    m_counting = {};
    if (m_context.items().hasChanges())
        queueUploads();
    prepareFeed();
    m_steps.push_back(kStepGetActivityFeed);
}

// Behind the steps that take in the server's items, where they aren't queued yet: the library's items that a
// full or recovery sync finds the server no longer has go in the same sync.
void SyncRun::queueUploads()
{
    if (CSitePrefs::GetSetting(CSitePrefs::kSyncReceiveOnly) ||
        std::ranges::find(m_steps, kStepBeginUploads) != m_steps.end())
        return;
    const auto feed = std::ranges::find(m_steps, kStepGetActivityFeed);
    std::vector<int> uploads;
    for (int step = kStepBeginUploads; step <= kStepUploadPendingResources; ++step)
        uploads.push_back(step);
    m_steps.insert(feed, uploads.begin(), uploads.end());
}

void SyncRun::prepareFeed()
{
    m_context.activities.clear();
    m_context.put(Transfer::kActivityCount, -1);
    m_context.put(Transfer::kHighUSN, -1);
    m_feedRead = 1;
    m_context.outcome.sharedGroupsListed = false;
}

// Until the feed reaches the update count that the library stands at, or a page brings nothing.
bool SyncRun::feedDue() const
{
    const std::int64_t high = m_context.number(Transfer::kHighUSN, -1);
    const std::int64_t count = m_context.number(Transfer::kActivityCount, -1);
    if ((high == 0 && count == 0) || m_feedRead == 0)
        return false;
    return high != m_context.usns.get(SyncUsns::Groups);
}

void SyncRun::fetchFeed()
{
    // The groups shared with the account come first, whether the feed has anything new or not.
    if (!m_context.outcome.sharedGroupsListed) {
        m_context.bag->SetInfo(Transfer::kSharedGroupMap, &m_context.sharedGroups);
        progress("IDS_SYNC_RETRIEVING_ACCOUNT_INFO");
        call({&ListSharedGroups}, [this] {
            Quillmark::SyncOutcome& outcome = m_context.outcome;
            outcome.sharedGroups.clear();
            for (const auto& [guid, group] : m_context.sharedGroups)
                outcome.sharedGroups.push_back(
                    {ToUTF8(group.owner), ToUTF8(group.id), ToUTF8(group.name), group.readOnly});
            outcome.sharedGroupsListed = true;
        });
        return;
    }
    if (!feedDue()) {
        m_steps.pop_front();
        return;
    }
    const std::int64_t newest =
        m_context.library->sql().integer("SELECT max(usn) FROM sync_activity").value_or(0);
    const std::int64_t before = m_context.usns.get(SyncUsns::Groups);
    // The library keeps the last entries only, so no older ones are asked for.
    m_context.put(Transfer::kAfterUSN, std::max({newest, m_context.number(Transfer::kHighUSN, -1),
                                                 before - static_cast<std::int64_t>(kKeptActivities)}));
    m_context.put(Transfer::kBeforeUSN, before);
    m_context.bag->SetInfo(Transfer::kActivityList, &m_context.activities);
    progress("IDS_SYNC_RETRIEVING_ACCOUNT_INFO");
    call({&GetActivityFeed}, [this, had = m_context.activities.size()] {
        m_feedRead = m_context.activities.size() - had;
        if (!feedDue())
            storeFeed();
    });
}

// In one change, and no more than the last 500.
void SyncRun::storeFeed()
{
    auto& feed = m_context.activities;
    std::ranges::sort(feed, std::ranges::greater(), &Quillmark::SyncActivity::usn);
    if (feed.size() > kKeptActivities)
        feed.resize(kKeptActivities);
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    for (const Quillmark::SyncActivity& each : m_context.activities)
        transaction.sql().run("INSERT OR REPLACE INTO sync_activity VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              static_cast<std::int64_t>(each.usn), each.objectGuid, each.uid, each.userName,
                              each.name, each.type, each.action, static_cast<std::int64_t>(each.date),
                              static_cast<std::int64_t>(each.count));
    transaction.sql().run(
        "DELETE FROM sync_activity WHERE usn < (SELECT usn FROM sync_activity ORDER BY usn DESC"
        " LIMIT 1 OFFSET ?)",
        static_cast<std::int64_t>(kKeptActivities) - 1);
    transaction.commit();
    m_context.activities.clear();
}

void SyncRun::prepareChunks(std::int64_t afterUsn)
{
    m_context.put(Transfer::kAfterUSN, afterUsn);
    m_context.put(Transfer::kChunkHighUSN, -1);
    m_lastAfter = -1;
}

bool SyncRun::chunkDue() const
{
    const std::int64_t high = m_context.number(Transfer::kChunkHighUSN, -1);
    const std::int64_t count = m_context.number(Transfer::kUpdateCount);
    return high == -1 || (high > 0 && high < count);
}

// The last page ends at the count that the server gave. Without a count, or at another number, the listing
// may go on past the last page that came (a page that ends past the count stops at a change made since), and
// what it doesn't hold may be on the server still.
bool SyncRun::listedWhole() const
{
    return m_counted &&
           m_context.number(Transfer::kChunkHighUSN, -1) == m_context.number(Transfer::kUpdateCount);
}

void SyncRun::fetch(SyncChunkType kind, const char* caption)
{
    if (!chunkDue()) {
        const int step = m_steps.front();
        m_steps.pop_front();
        const bool incremental = m_context.type == SyncType::Incremental;
        if (step == kStepGetGroupSets)
            prepareChunks(incremental ? m_context.usns.get(SyncUsns::Groups) : 0);
        else if (step == kStepGetGroups)
            prepareChunks(incremental ? m_context.usns.get(SyncUsns::References) : 0);
        return;
    }
    // A server whose pages don't move on would be asked for ever.
    const std::int64_t after = m_context.number(Transfer::kAfterUSN);
    if (after == m_lastAfter)
        throw static_cast<int>(kOtherFailure);
    m_lastAfter = after;
    m_context.put(Transfer::kIncludeReferences, kind == kChunkReference ? 1 : 0);
    m_context.put(Transfer::kIncludeGroups, kind == kChunkGroup ? 1 : 0);
    m_context.put(Transfer::kIncludeGroupSets, kind == kChunkGroupSet ? 1 : 0);
    m_context.put(Transfer::kExcludeExpungedItems, m_context.type == SyncType::First ? 1 : 0);
    progress(caption);
    call({&GetFilteredSyncChunk}, [this] {
        m_context.put(Transfer::kAfterUSN, m_context.text(Transfer::kChunkHighUSN));
        onChunks();
    });
}

void SyncRun::onChunks()
{
    const bool whole = m_context.type == SyncType::Full || m_context.type == SyncType::Recovery;
    const long count = static_cast<long>(m_context.chunks.size());
    m_page = {count, 0};
    // A full listing is checked against the library only once it is whole, also when a page brought nothing
    // of this kind: checked before, it would delete what later pages bring.
    if (whole && chunkDue())
        return;
    const bool listed = chunkDue() || listedWhole();
    m_listedShort |= !listed;
    // What the pages deleted goes first: behind the items, as a service may list it, a run stopped after a
    // slice of them stood at their numbers, and the next sync asked for nothing of it again.
    std::ranges::stable_partition(m_context.chunks, &CSyncChunk::isExpunge);
    const auto push = [&](int apply, int check, const char* caption) {
        m_steps.push_front(apply);
        // Only a whole listing tells what the server no longer has.
        if (whole && listed)
            m_steps.push_front(check);
        progress(caption, 0, count);
    };
    switch (m_steps.front()) {
    case kStepGetGroupSets:
        push(kStepApplyGroupSet, kStepCheckClientGroupSets, "IDS_SYNC_RETRIEVING_GROUP_SETS");
        break;
    case kStepGetGroups:
        std::ranges::stable_sort(m_context.chunks, {}, [](const CSyncChunk& chunk) {
            return chunk.kind == kChunkGroup ? GroupTypeOf(chunk.groupType) : 0;
        });
        push(kStepApplyGroup, kStepCheckClientGroups, "IDS_SYNC_RETRIEVING_GROUPS");
        break;
    case kStepGetReferences:
        push(kStepApplyReference, kStepCheckClientReferences, "IDS_SYNC_RETRIEVING_REFERENCES");
        break;
    default: break;
    }
}

// The chunk whose files are fetched next counts once they are in.
void SyncRun::showApplied(int step)
{
    const long applied = std::max<long>(0, m_page.size - static_cast<long>(m_context.chunks.size()));
    if (applied == m_page.shown)
        return;
    m_page.shown = applied;
    progress(step == kStepApplyGroupSet ? "IDS_SYNC_RETRIEVING_GROUP_SETS"
             : step == kStepApplyGroup  ? "IDS_SYNC_RETRIEVING_GROUPS"
                                        : "IDS_SYNC_RETRIEVING_REFERENCES",
             applied, m_page.size);
}

void SyncRun::fetchResource()
{
    if (const auto download = m_applier.nextDownload()) {
        m_context.put(Transfer::kGUID, UTF8ToWide(download->guid));
        m_context.put(Transfer::kFileSize, download->item.size);
        call(
            {download->figure ? &GetFigureResourceData : &GetFileResourceData},
            [this, download = *download] { m_applier.attach(download); },
            [this, download = *download](int status) {
                if (status != kFileMismatch && status != kFileUnwritable)
                    return false;
                // Only the reference fails, and the sync's outcome is not the download's message.
                const std::wstring reason = m_context.text(Transfer::kMessage);
                m_context.put(Transfer::kMessage, std::wstring());
                if (status == kFileMismatch)
                    m_applier.refuseLonger(download);
                else
                    m_applier.refuseUnwritten(download, reason);
                return true;
            });
        return;
    }
    m_steps.pop_front();
    m_applier.finishFetch();
}

// Once the server's changes are all in: the library stands where the server stood, short of what failed.
// The sync's time is then the last sync's, also when an item failed, as a file that couldn't be stored: it
// stands past the numbers stored, and comes again in the next sync. Not so a first sync's: the next must be a
// first sync again, which finds the library's references among the server's, or those that this one didn't
// reach would go up as new beside them. A listing that stopped short leaves the time as it was: a full sync
// that the server asked for is asked for again.
void SyncRun::saveUsns()
{
    std::int64_t usn = m_context.number(Transfer::kUpdateCount);
    if (m_context.lowestFailedUsn <= usn)
        usn = m_context.lowestFailedUsn - 1;
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    m_context.usns.update(transaction, usn);
    const bool failed = usn != m_context.number(Transfer::kUpdateCount);
    if (!m_listedShort && !(failed && m_context.type == SyncType::First))
        storeClientTime(transaction);
    transaction.commit();
}

void SyncRun::storeClientTime(Transaction& transaction)
{
    const std::wstring now = m_context.text(Transfer::kSyncCurrentTime);
    if (!now.empty())
        transaction.sql().run("INSERT OR REPLACE INTO property VALUES (?, ?)",
                              OVServices::DatabaseProperty::LastSyncTime, ToUTF8(now));
}

void SyncRun::send()
{
    const int step = m_steps.front();
    auto next = m_sender.next(static_cast<ChangeSender::What>(step - kStepUploadExpungedFiles));
    if (!next) {
        // The step ends only once its last answer is stored: the next step reads what is left to send.
        if (!m_sender.storeAnswered())
            m_steps.pop_front();
        return;
    }
    if (next->operations.empty())
        return;
    // What was sent comes back with the server's numbers in a sync that follows.
    SyncAgain();
    call(std::move(next->operations), std::move(next->done), std::move(next->failed), true);
    const long sent = m_context.outcome.sent;
    progress("IDS_SYNC_SENDING_UPDATES", sent, std::max(sent, m_uploads));
    packAhead(static_cast<ChangeSender::What>(step - kStepUploadExpungedFiles));
}

// In turns of the event loop while the call is out, which the window shares; not while the log is put into
// the file beside the call, whose start of the log again makes readers wait.
void SyncRun::packAhead(ChangeSender::What what)
{
    QTimer::singleShot(0, &m_ticks, [this, what] {
        if (!m_running || !m_task.isBusy() || m_task.isWorkingBetweenCalls())
            return;
        // The next batch first, whose request is then written on the pool while the last answer is stored,
        // in a turn of its own: a call that comes back meanwhile goes on first. The call that is out ends the
        // run if either fails, once it is back.
        try {
            if (m_sender.packAhead(what))
                return packAhead(what);
        } catch (...) {
            m_asideFailure = std::current_exception();
            return;
        }
        QTimer::singleShot(0, &m_ticks, [this] { storeAside(); });
    });
}

// While the call is out, once the batch packed ahead is written, so that its sums go with the last answer
// rather than before its own call.
void SyncRun::storeAside()
{
    if (!m_running || m_busy || m_task.isWorkingBetweenCalls())
        return;
    if (m_task.isBusy() && !m_sender.aheadWritten()) {
        QTimer::singleShot(1, &m_ticks, [this] { storeAside(); });
        return;
    }
    try {
        m_sender.storeAnswered();
    } catch (...) {
        m_asideFailure = std::current_exception();
    }
}

} // namespace Engine
