/*
 * Records calls in a batch on the caller's thread and replays them on the target from a second
 * thread. add fills m_batch, handOver moves it to m_handed, run takes it from there and make
 * carries out its calls, after which the used batch returns through m_made. One condition,
 * m_changed, tells both sides of room, new batches, closing and failure. m_batch belongs to the
 * caller's thread and needs no lock. A failure stays in m_failure, so every later hand-over throws
 * it again.
 */
#include "foundation/streams/ThreadedStream.h"

namespace {

// A batch is handed over once it holds this many characters or calls.
constexpr std::size_t kBatchCharacters = 1 << 16;
constexpr std::size_t kBatchCalls = 1 << 12;
// The batches that may wait for the thread.
constexpr std::size_t kBatchesAhead = 4;

} // namespace

ThreadedStream::ThreadedStream(PrintStream::IStream& target)
    : m_target(target), m_thread([this](const std::stop_token& stop) { run(stop); })
{
}

ThreadedStream::~ThreadedStream() = default;

void ThreadedStream::Open(const PrintStream::PageLayout& layout)
{
    add(layout);
}

void ThreadedStream::Write(std::wstring_view text)
{
    // A position is kept rather than a pointer, since the string may move as it grows.
    const std::size_t start = m_batch.text.size();
    m_batch.text += text;
    add(Text{start, text.size()});
}

void ThreadedStream::SetFont(const PrintStream::Font& font)
{
    add(font);
}

void ThreadedStream::SetParagraph(const PrintStream::Paragraph& paragraph)
{
    add(paragraph);
}

void ThreadedStream::Close()
{
    // Goes past add, which would hand over a full batch by itself; this way the last batch goes
    // over exactly once, however small.
    m_batch.calls.emplace_back(Closing{});
    handOver();
    std::unique_lock lock(m_mutex);
    // A failure must end the wait too: the thread has then stopped and will not set m_closed.
    m_changed.wait(lock, [this] { return m_closed || m_failure; });
    lock.unlock();
    rethrow();
}

void ThreadedStream::add(Call call)
{
    m_batch.calls.push_back(std::move(call));
    if (m_batch.text.size() >= kBatchCharacters || m_batch.calls.size() >= kBatchCalls)
        handOver();
}

void ThreadedStream::handOver()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_handed.size() < kBatchesAhead || m_failure; });
        // After a failure nobody takes batches any more, so this one stays here and is cleared
        // below.
        if (!m_failure) {
            m_handed.push_back(std::exchange(m_batch, {}));
            if (!m_made.empty()) {
                m_batch = std::move(m_made.back());
                m_made.pop_back();
            }
        }
    }
    m_changed.notify_all();
    // A returned batch still holds its old contents. Clearing them keeps the memory for the next
    // fill.
    m_batch.text.clear();
    m_batch.calls.clear();
    rethrow();
}

void ThreadedStream::rethrow()
{
    std::exception_ptr failure;
    {
        const std::scoped_lock lock(m_mutex);
        failure = m_failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ThreadedStream::run(const std::stop_token& stop)
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            // The stop is tested even when batches are waiting, which is how destruction drops
            // them.
            if (!m_changed.wait(lock, stop, [this] { return !m_handed.empty(); }) || stop.stop_requested())
                return;
            batch = std::move(m_handed.front());
            m_handed.pop_front();
        }
        m_changed.notify_all();
        try {
            // The calls are made without the lock, so the caller can hand over more meanwhile.
            for (const Call& call : batch.calls)
                make(batch, call);
        } catch (...) {
            {
                const std::scoped_lock lock(m_mutex);
                m_failure = std::current_exception();
            }
            m_changed.notify_all();
            return;
        }
        // Nobody waits for a used batch, so there is nothing to notify.
        const std::scoped_lock lock(m_mutex);
        m_made.push_back(std::move(batch));
    }
}

void ThreadedStream::make(const Batch& batch, const Call& call)
{
    struct Maker {
        ThreadedStream& stream;
        const Batch& batch;
        void operator()(const PrintStream::PageLayout& layout) const { stream.m_target.Open(layout); }
        void operator()(const Text& text) const
        {
            stream.m_target.Write(std::wstring_view(batch.text).substr(text.start, text.length));
        }
        void operator()(const PrintStream::Font& font) const { stream.m_target.SetFont(font); }
        void operator()(const PrintStream::Paragraph& paragraph) const
        {
            stream.m_target.SetParagraph(paragraph);
        }
        void operator()(Closing) const
        {
            // m_closed is set only once this has returned. If it throws, run stores the failure
            // and wakes the caller with that instead.
            stream.m_target.Close();
            {
                const std::scoped_lock lock(stream.m_mutex);
                stream.m_closed = true;
            }
            stream.m_changed.notify_all();
        }
    };
    std::visit(Maker{*this, batch}, call);
}
