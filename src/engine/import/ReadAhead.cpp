#include "engine/import/ReadAhead.h"

#include "engine/import/filter/RecordBuilder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Engine {

namespace {

// A batch spares the threads a hand-over for each record, and a few of them for each making thread bound what
// waits in memory: batches of 64 held 3 MB more than one thread making them had.
constexpr std::size_t kBatchSize = 16;
constexpr std::size_t kBatchesAhead = 2;
// Building the records and making their keys and terms took the one thread that did it twice as long as
// splitting the text; storing them takes about as long as the splitting.
constexpr unsigned kMostMakers = 3;

struct ReadLines {
    std::vector<TaggedLine> lines;
    std::size_t bytesRead = 0;
};
using LinesBatch = std::vector<ReadLines>;
using Batch = std::vector<ReadRecord>;

// Thrown on the reading and making threads once the storing one has given up.
struct Abandoned {};

template <class Batch>
class Handover {
public:
    // On the thread that hands batches on. Waits while the taking thread is far enough behind, and answers
    // the batches that it has given back: memory is freed at a fraction of the cost on the thread that took
    // it, without a lock that both threads need.
    std::deque<Batch> put(Batch&& batch)
    {
        std::deque<Batch> taken;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_abandoned || m_batches.size() < kBatchesAhead; });
        if (m_abandoned)
            throw Abandoned{};
        m_batches.push_back(std::move(batch));
        taken.swap(m_taken);
        m_changed.notify_all();
        return taken;
    }
    void finish(std::exception_ptr failure)
    {
        const std::scoped_lock lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // On the taking thread. None once the handing on has finished, or the taking been abandoned.
    std::optional<Batch> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_abandoned || m_finished || !m_batches.empty(); });
        if (m_abandoned || m_batches.empty())
            return {};
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return batch;
    }
    void giveBack(Batch&& batch)
    {
        const std::scoped_lock lock(m_mutex);
        m_taken.push_back(std::move(batch));
    }
    void abandon()
    {
        const std::scoped_lock lock(m_mutex);
        m_abandoned = true;
        m_changed.notify_all();
    }
    std::exception_ptr failure() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_failure;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::deque<Batch> m_taken;
    bool m_finished = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};

// A making thread's batches: the lines that it builds records of, and the records that it has made.
struct Queues {
    Handover<LinesBatch> lines;
    Handover<Batch> made;
};

unsigned makerCount()
{
    return std::clamp(std::thread::hardware_concurrency() / 2, 1U, kMostMakers);
}

} // namespace

void ReadAhead(const FilterInterpreter& filter, ByteStream& bytes, const ReadRecordMaker& maker,
               const ReadRecordReceiver& store)
{
    // The n-th batch goes to maker n modulo their count, and is taken from it in turn, so that the records
    // are stored in the text's order.
    std::deque<Queues> makers(makerCount());
    const auto stopAll = [&] {
        for (Queues& queues : makers) {
            queues.lines.abandon();
            queues.made.abandon();
        }
    };
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
        std::exception_ptr failure;
        try {
            std::size_t next = 0;
            LinesBatch batch;
            const auto handOn = [&] {
                // What comes back are lines that were split here, and are freed here.
                makers[next++ % makers.size()].lines.put(std::exchange(batch, {}));
            };
            filter.split(bytes, [&](std::vector<TaggedLine>& lines, std::size_t bytesRead) {
                batch.push_back({std::move(lines), bytesRead});
                if (batch.size() == kBatchSize)
                    handOn();
            });
            if (!batch.empty())
                handOn();
        } catch (const Abandoned&) {
        } catch (...) {
            failure = std::current_exception();
        }
        for (Queues& queues : makers)
            queues.lines.finish(failure);
    });
    for (Queues& each : makers) {
        threads.emplace_back([&filter, &queues = each, make = maker] {
            std::exception_ptr failure;
            try {
                RecordBuilder builder(filter.rules());
                for (auto lines = queues.lines.take(); lines; lines = queues.lines.take()) {
                    Batch batch;
                    batch.reserve(lines->size());
                    for (ReadLines& each : *lines) {
                        if (auto record = builder.build(each.lines))
                            make(batch.emplace_back(std::move(*record), each.bytesRead));
                    }
                    queues.lines.giveBack(std::move(*lines));
                    // What comes back was made here, and is freed here.
                    queues.made.put(std::move(batch));
                }
                failure = queues.lines.failure();
            } catch (const Abandoned&) {
            } catch (...) {
                failure = std::current_exception();
                queues.lines.abandon();
            }
            queues.made.finish(failure);
        });
    }
    std::size_t next = 0;
    try {
        for (;; ++next) {
            Queues& queues = makers[next % makers.size()];
            auto batch = queues.made.take();
            if (!batch)
                break;
            for (ReadRecord& each : *batch)
                store(each);
            queues.made.giveBack(std::move(*batch));
        }
    } catch (...) {
        stopAll();
        throw;
    }
    // The others may have more batches made, after the one that failed.
    stopAll();
    threads.clear();
    std::exception_ptr failure = makers[next % makers.size()].made.failure();
    for (const Queues& queues : makers)
        failure = failure ? failure : queues.made.failure();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Engine
