#include "engine/import/ReadAhead.h"

#include "engine/import/ReadInPieces.h"
#include "engine/import/filter/RecordBuilder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Engine {

namespace {

// A batch spares the threads a hand-over for each record.
constexpr std::size_t kBatchSize = 16;
// Batches split and not yet taken by a making thread.
constexpr std::size_t kLinesAhead = 4;
// Batches taken by the making threads and not yet stored, made or being made: while the next one to store is
// late, as when the system leaves its thread aside a moment, the others go on with those after it, so that
// the storing thread finds the next ones made once it comes.
constexpr std::size_t kMadeAhead = 12;
// Building the records and making their keys and terms took the one thread that did it four times as long as
// splitting the text, once the file's chunks were read on a thread of their own; storing them takes about as
// long as the splitting.
constexpr unsigned kMostMakers = 4;

struct ReadLines {
    std::vector<TaggedLine> lines;
    std::size_t bytesRead = 0;
};
using LinesBatch = std::vector<ReadLines>;
using Batch = std::vector<ReadRecord>;

// Thrown on the splitting thread once the storing one has given up, or a making one has failed.
struct Abandoned {};

unsigned makerCount()
{
    return std::clamp(std::thread::hardware_concurrency() / 2, 1U, kMostMakers);
}

// What the threads hand each other, under one lock. The batches are numbered in the text's order; any making
// thread takes the next one split, and the storing thread takes the made ones in their order. Each batch goes
// back to be freed by the thread that made what it holds: memory is freed at a fraction of the cost there.
class Handovers {
public:
    explicit Handovers(unsigned makers) : m_given(makers), m_made(kMadeAhead) {}

    // On the splitting thread. Waits while enough batches wait to be made, and answers the lines that have
    // come back.
    std::vector<LinesBatch> putLines(LinesBatch&& batch)
    {
        std::unique_lock lock(m_mutex);
        m_roomForLines.wait(lock, [&] { return stopped() || m_lines.size() < kLinesAhead; });
        if (stopped())
            throw Abandoned{};
        m_lines.push_back(std::move(batch));
        ++m_split;
        m_linesWaiting.notify_one();
        return std::exchange(m_linesBack, {});
    }
    void finishSplitting(std::exception_ptr failure)
    {
        const std::scoped_lock lock(m_mutex);
        m_splitDone = true;
        m_splitFailure = std::move(failure);
        m_linesWaiting.notify_all();
        m_madeWaiting.notify_one();
    }

    // On a making thread: the next batch to make and its number, once it fits among those not yet stored,
    // and the made batches of this thread that have come back. None once all is split, or once the storing
    // or a making thread has failed.
    struct Taken {
        std::size_t number = 0;
        LinesBatch lines;
        std::vector<Batch> back;
    };
    std::optional<Taken> takeLines(unsigned maker)
    {
        std::unique_lock lock(m_mutex);
        m_linesWaiting.wait(lock, [&] {
            return stopped() || (m_lines.empty() ? m_splitDone : m_taken < m_stored + kMadeAhead);
        });
        if (stopped() || m_lines.empty())
            return {};
        Taken taken{m_taken++, std::move(m_lines.front()), std::exchange(m_given[maker], {})};
        m_lines.pop_front();
        m_roomForLines.notify_one();
        return taken;
    }
    // The batch numbered `number`, made of lines that go back to the splitting thread, or what making it
    // threw.
    void putMade(unsigned maker, std::size_t number, LinesBatch&& lines, Batch&& made,
                 std::exception_ptr failure = {})
    {
        const std::scoped_lock lock(m_mutex);
        Made& slot = m_made[number % kMadeAhead];
        slot = {std::move(made), maker, true, std::move(failure)};
        try {
            m_linesBack.push_back(std::move(lines));
        } catch (...) { // They are freed here then.
        }
        if (slot.failure) {
            // Those before it are made still, by the threads that took them.
            m_failed = true;
            m_roomForLines.notify_all();
            m_linesWaiting.notify_all();
        }
        if (number == m_stored)
            m_madeWaiting.notify_one();
    }

    // On the storing thread: the next batch in order, none once all is stored. Throws what making it threw,
    // or what splitting threw once every batch before it is stored.
    std::optional<Batch> takeMade()
    {
        std::unique_lock lock(m_mutex);
        Made& slot = m_made[m_stored % kMadeAhead];
        m_madeWaiting.wait(lock, [&] { return slot.ready || (m_splitDone && m_stored == m_split); });
        if (!slot.ready) {
            if (m_splitFailure)
                std::rethrow_exception(m_splitFailure);
            return {};
        }
        if (slot.failure)
            std::rethrow_exception(slot.failure);
        m_storing = slot.maker;
        slot.ready = false;
        return std::move(slot.batch);
    }
    // The batch that takeMade gave, stored.
    void giveBack(Batch&& batch)
    {
        const std::scoped_lock lock(m_mutex);
        m_given[m_storing].push_back(std::move(batch));
        ++m_stored;
        m_linesWaiting.notify_all();
    }

    // Stops the others at their next hand-over, once the storing thread has failed.
    void abandon()
    {
        const std::scoped_lock lock(m_mutex);
        m_abandoned = true;
        m_roomForLines.notify_all();
        m_linesWaiting.notify_all();
    }

private:
    bool stopped() const { return m_abandoned || m_failed; }

    struct Made {
        Batch batch;
        unsigned maker = 0;
        bool ready = false;
        std::exception_ptr failure;
    };

    std::mutex m_mutex;
    std::condition_variable m_roomForLines, m_linesWaiting, m_madeWaiting;
    std::deque<LinesBatch> m_lines;
    std::vector<LinesBatch> m_linesBack;
    std::vector<std::vector<Batch>> m_given; // By the thread that made them.
    std::vector<Made> m_made;                // By their numbers modulo kMadeAhead.
    std::size_t m_split = 0, m_taken = 0, m_stored = 0;
    unsigned m_storing = 0;
    bool m_splitDone = false;
    bool m_abandoned = false; // By the storing thread.
    bool m_failed = false;    // Making a batch.
    std::exception_ptr m_splitFailure;
};

} // namespace

void ReadAhead(const FilterInterpreter& filter, ByteStream& bytes, const ReadRecordMaker& maker,
               const ReadRecordReceiver& store)
{
    if (ReadInPieces(filter, bytes, maker, store))
        return;
    const unsigned makers = makerCount();
    Handovers handovers(makers);
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
        std::exception_ptr failure;
        try {
            LinesBatch batch;
            const auto handOn = [&] {
                // What comes back are lines that were split here, and are freed here.
                handovers.putLines(std::exchange(batch, {}));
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
        handovers.finishSplitting(failure);
    });
    for (unsigned each = 0; each < makers; ++each) {
        threads.emplace_back([&filter, &handovers, each, make = maker] {
            std::optional<RecordBuilder> builder;
            while (auto taken = handovers.takeLines(each)) {
                // What comes back was made here, and is freed here.
                taken->back.clear();
                Batch batch;
                std::exception_ptr failure;
                try {
                    if (!builder)
                        builder.emplace(filter.rules());
                    batch.reserve(taken->lines.size());
                    for (ReadLines& lines : taken->lines) {
                        if (auto record = builder->build(lines.lines))
                            make(batch.emplace_back(std::move(*record), lines.bytesRead));
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                handovers.putMade(each, taken->number, std::move(taken->lines), std::move(batch), failure);
            }
        });
    }
    try {
        while (auto batch = handovers.takeMade()) {
            for (ReadRecord& each : *batch)
                store(each);
            handovers.giveBack(std::move(*batch));
        }
    } catch (...) {
        handovers.abandon();
        throw;
    }
}

} // namespace Engine
