#pragma once

#include "foundation/streams/PrintStream.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// Makes the calls that it is given on another stream, in their order, on a thread of its own, so that what a
// file format does with the text (escaping it, putting it in its place, writing it out) goes on while the
// caller makes the next. The calls go over in batches, and the caller waits while a few are still to be
// made, so that what it hands over stays small. What the other stream throws comes back out of the next call
// that hands a batch over, or out of Close, which returns once the other stream has closed. The other stream
// is only touched by the thread until then.
class ThreadedStream : public PrintStream::IStream {
public:
    explicit ThreadedStream(PrintStream::IStream& target);
    // Without a Close, what is still to be made is dropped.
    ~ThreadedStream() override;
    ThreadedStream(const ThreadedStream&) = delete;
    ThreadedStream& operator=(const ThreadedStream&) = delete;

    void Open(const PrintStream::PageLayout& layout) override;
    void Write(std::wstring_view text) override;
    void Close() override;
    void SetFont(const PrintStream::Font& font) override;
    void SetParagraph(const PrintStream::Paragraph& paragraph) override;

private:
    struct Text {
        std::size_t start;
        std::size_t length;
    };
    struct Closing {};
    using Call =
        std::variant<PrintStream::PageLayout, Text, PrintStream::Font, PrintStream::Paragraph, Closing>;
    // Its texts are pieces of one string. Made batches come back, to be filled again, so that the memory of
    // the text is taken and given back by the caller's thread alone.
    struct Batch {
        std::wstring text;
        std::vector<Call> calls;
    };

    void add(Call call);
    void handOver();
    void run(const std::stop_token& stop);
    void make(const Batch& batch, const Call& call);
    void rethrow();

    PrintStream::IStream& m_target;
    Batch m_batch;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Batch> m_handed;   // Under m_mutex.
    std::vector<Batch> m_made;    // Under m_mutex.
    bool m_closed = false;        // Under m_mutex: the other stream has closed.
    std::exception_ptr m_failure; // Under m_mutex.
    std::jthread m_thread;        // Last, so that it goes first.
};
