#include "engine/import/ReadAhead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Engine {

namespace {

// A batch spares the threads a hand-over for each record, and a few of them bound what waits in memory.
constexpr std::size_t kBatchSize = 64;
constexpr std::size_t kBatchesAhead = 4;

struct Read {
    RecordDraft record;
    std::size_t bytesRead = 0;
    std::optional<RecordImporter::KeyHash> duplicateKey;
};
using Batch = std::vector<Read>;

// Thrown on the reading thread once the storing one has given up.
struct Abandoned {};

class Handover {
public:
    // On the reading thread. Waits while the storing thread is far enough behind, and frees the batches that
    // it has stored: memory that this thread took is freed here at a fraction of the cost, without a lock
    // that both threads need.
    void put(Batch&& batch)
    {
        std::deque<Batch> stored;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_abandoned || m_batches.size() < kBatchesAhead; });
        if (m_abandoned)
            throw Abandoned{};
        m_batches.push_back(std::move(batch));
        stored.swap(m_stored);
        m_changed.notify_all();
        lock.unlock();
    }
    void finish(std::exception_ptr failure)
    {
        const std::scoped_lock lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // On the storing thread. Empty once the reading has finished.
    Batch take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_batches.empty(); });
        if (m_batches.empty())
            return {};
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return batch;
    }
    void giveBack(Batch&& batch)
    {
        const std::scoped_lock lock(m_mutex);
        m_stored.push_back(std::move(batch));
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
    std::deque<Batch> m_stored;
    bool m_finished = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};

} // namespace

void ReadAhead(const std::function<void(const RecordReceiver&)>& read, RecordImporter::KeyMaker keyMaker,
               const KeyedRecordReceiver& store)
{
    Handover handover;
    std::jthread reader([&] {
        std::exception_ptr failure;
        try {
            Batch batch;
            read([&](RecordDraft&& record, std::size_t bytesRead) {
                auto duplicateKey = keyMaker ? keyMaker(record) : std::nullopt;
                batch.push_back({std::move(record), bytesRead, duplicateKey});
                if (batch.size() == kBatchSize)
                    handover.put(std::exchange(batch, {}));
            });
            if (!batch.empty())
                handover.put(std::move(batch));
        } catch (const Abandoned&) {
        } catch (...) {
            failure = std::current_exception();
        }
        handover.finish(failure);
    });
    try {
        for (Batch batch = handover.take(); !batch.empty(); batch = handover.take()) {
            for (Read& each : batch)
                store(std::move(each.record), each.bytesRead, each.duplicateKey);
            handover.giveBack(std::move(batch));
        }
    } catch (...) {
        handover.abandon();
        throw;
    }
    reader.join();
    if (const std::exception_ptr failure = handover.failure())
        std::rethrow_exception(failure);
}

} // namespace Engine
