#include "engine/sync/UploadReadAhead.h"

#include "engine/core/Guard.h"
#include "engine/store/SyncItems.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/LibraryFile.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace Engine {

namespace {

// How far ahead of the packing the pages are read: some tens of calls, so that a read that waits for a busy
// disk is still done before the packing comes to it, and not so far that the cache lets go of them again.
constexpr int kAhead = 3000;
// The reading goes on once the packing has come so much nearer to what was read, rather than for each batch.
constexpr int kRefill = 1000;
// Records read by each statement, each a reading of its own, so that none holds the library's checkpoint
// back for long.
constexpr int kRange = 200;
// One thread reads, through one connection, for as long as the packing goes on: a thread of the pool and a
// connection for each refill took some 0.7 MB more of the upload's memory, in the many threads that did it.
// It ends where nothing was asked of it for so long.
constexpr auto kIdle = std::chrono::seconds(1);

} // namespace

struct UploadReadAhead::State {
    explicit State(CacheAhead::Source source) : source(std::move(source)) {}

    bool filled() const { return readUntil >= reached + kAhead; }
    bool due() const { return readUntil < reached + kAhead - kRefill; }

    const CacheAhead::Source source;
    std::mutex lock;
    std::condition_variable wake;
    int reached = 0;   // The packing is at this record.
    int readUntil = 0; // The records up to this one have been read.
    bool reading = false;
    bool ended = false;
};

bool UploadReadAhead::WorthIn(const Library& library)
{
    return library.records().lastNumber() >= kWorthFrom;
}

UploadReadAhead::UploadReadAhead(const Library& library)
    : m_library(library), m_state(std::make_shared<State>(CacheAhead::Source::Of(library)))
{
}

UploadReadAhead::~UploadReadAhead()
{
    const std::scoped_lock lock(m_state->lock);
    m_state->ended = true;
    m_state->wake.notify_all();
}

std::future<long> UploadReadAhead::countChanges()
{
    auto count = std::make_shared<std::promise<long>>();
    std::future<long> counted = count->get_future();
    {
        const std::scoped_lock lock(m_state->lock);
        m_state->reading = true;
    }
    start(std::move(count));
    return counted;
}

void UploadReadAhead::reached(int record)
{
    {
        const std::scoped_lock lock(m_state->lock);
        m_state->reached = std::max(m_state->reached, record);
        if (m_state->ended || !m_state->due())
            return;
        if (m_state->reading) {
            m_state->wake.notify_all();
            return;
        }
        m_state->reading = true;
    }
    start();
}

void UploadReadAhead::start(std::shared_ptr<std::promise<long>> count)
{
    // Its connection is closed before the library may close.
    auto done = std::make_shared<std::promise<void>>();
    m_library.readsAsideUntil(done->get_future().share());
    QThreadPool::globalInstance()->start([state = m_state, done, count = std::move(count)] {
        const auto ending = qScopeGuard([&] { done->set_value(); });
        read(*state, count.get());
    });
}

void UploadReadAhead::read(State& state, std::promise<long>* count)
{
    std::unique_ptr<Connection> sql;
    const auto open = [&]() -> Connection& {
        if (!sql)
            sql = LibraryFile::OpenReader(state.source.path, state.source.opened, state.source.mode);
        return *sql;
    };
    if (count) {
        try {
            count->set_value(static_cast<long>(SyncItems::countChanges(open())));
        } catch (...) {
            count->set_exception(std::current_exception());
        }
    }
    for (;;) {
        int after = 0, last = 0;
        {
            std::unique_lock lock(state.lock);
            if (state.filled())
                state.wake.wait_for(lock, kIdle, [&] { return state.ended || state.due(); });
            if (state.ended || state.filled()) {
                state.reading = false;
                return;
            }
            // Where the packing has come past what was read, it has read that itself.
            after = std::max(state.readUntil, state.reached);
            last = std::min(after + kRange, state.reached + kAhead);
        }
        const Status status = Guard([&] {
            Connection& reader = open();
            // What the packing reads of each record: its body (to its end, which a long one holds in pages of
            // its own) and its groups; and what the packing and the storing of its answer read and write of
            // its sync item: the table's row and the index of those unsent.
            (void)reader.integer(
                "SELECT count(substr(body, -1)) FROM record_body WHERE number > ? AND number <= ?", after,
                last);
            (void)reader.integer("SELECT sum(position) FROM group_member WHERE record > ? AND record <= ?",
                                 after, last);
            (void)reader.integer("SELECT sum(usn) FROM sync_item WHERE record > ? AND record <= ?", after,
                                 last);
            (void)reader.integer("SELECT count(*) FROM sync_item INDEXED BY sync_item_unsent"
                                 " WHERE guid IS NULL AND record > ? AND record <= ?",
                                 after, last);
        });
        const std::scoped_lock lock(state.lock);
        if (status != Status::Ok)
            state.ended = true;
        state.readUntil = std::max(state.readUntil, last);
    }
}

} // namespace Engine
