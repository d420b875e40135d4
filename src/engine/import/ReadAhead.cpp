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

using Batch = std::vector<ReadRecord>;

// Thrown on the reading and making threads once the storing one has given up.
struct Abandoned {};

class Handover {
public:
    // On the thread that hands batches on. Waits while the taking thread is far enough behind, and answers
    // the batches that it has given back: memory is freed at a fraction of the cost on the thread that took
    // it, without a lock that both threads need.
    std::deque<Batch> put(Batch&& batch)
    {
        std::deque<Batch> stored;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_abandoned || m_batches.size() < kBatchesAhead; });
        if (m_abandoned)
            throw Abandoned{};
        m_batches.push_back(std::move(batch));
        stored.swap(m_stored);
        m_changed.notify_all();
        return stored;
    }
    void finish(std::exception_ptr failure)
    {
        const std::scoped_lock lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // On the taking thread. Empty once the handing on has finished.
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
               TermStore::Splitter splitter, const ReadRecordReceiver& store)
{
    // The records read, then with their keys and terms made: on one thread, reading and making them took
    // longer than storing.
    Handover parsed;
    Handover made;
    std::jthread reader([&] {
        std::exception_ptr failure;
        try {
            Batch batch;
            read([&](RecordDraft&& record, std::size_t bytesRead) {
                batch.push_back({std::move(record), bytesRead});
                if (batch.size() == kBatchSize)
                    parsed.put(std::exchange(batch, {}));
            });
            if (!batch.empty())
                parsed.put(std::move(batch));
        } catch (const Abandoned&) {
        } catch (...) {
            failure = std::current_exception();
        }
        parsed.finish(failure);
    });
    std::jthread maker([&] {
        std::exception_ptr failure;
        try {
            for (Batch batch = parsed.take(); !batch.empty(); batch = parsed.take()) {
                for (ReadRecord& each : batch) {
                    if (keyMaker)
                        each.duplicateKey = keyMaker(each.record);
                    if (splitter)
                        each.terms = splitter(each.record);
                }
                // The terms were made here; the records are the reading thread's to free.
                for (Batch& stored : made.put(std::move(batch))) {
                    for (ReadRecord& each : stored)
                        each.terms = {};
                    parsed.giveBack(std::move(stored));
                }
            }
            failure = parsed.failure();
        } catch (const Abandoned&) {
        } catch (...) {
            failure = std::current_exception();
            parsed.abandon();
        }
        made.finish(failure);
    });
    try {
        for (Batch batch = made.take(); !batch.empty(); batch = made.take()) {
            for (ReadRecord& each : batch)
                store(each);
            made.giveBack(std::move(batch));
        }
    } catch (...) {
        made.abandon();
        parsed.abandon();
        throw;
    }
    maker.join();
    reader.join();
    if (const std::exception_ptr failure = made.failure())
        std::rethrow_exception(failure);
}

} // namespace Engine
