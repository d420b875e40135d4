#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Does the file work that is handed to it on a thread of its own, a little below the window's priority, in
// the order handed, so that a disk that is slow to answer never holds up the window. It finishes what it was
// handed before it goes.
class FileWriter {
public:
    // `done`, when given, is called on the writer's thread after each job with the number of jobs still held.
    explicit FileWriter(std::function<void(std::size_t held)> done = {});
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // What the job throws is lost; a job reports its own failures.
    void add(std::function<void()> job);
    // The jobs handed and not yet begun.
    std::size_t held();

private:
    void run(const std::stop_token& stop);

    std::function<void(std::size_t)> m_done;
    std::mutex m_mutex;
    std::condition_variable_any m_due;
    std::deque<std::function<void()>> m_jobs;
    std::jthread m_thread; // Last, so that it starts once the rest is there.
};
