#pragma once

#include "engine/store/records/CacheAhead.h"
#include "engine/store/records/PendingEdit.h"
#include "engine/store/sql/PageHandOver.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace Engine {

// For a change stored aside (RecordStore::editAside), whose connection would otherwise read, parse, revise
// and pack each record before it writes it, one after another: threads of their own, each through a reader of
// the library, read and revise its records ahead of it, a slice at a time, so that the connection only
// writes. They see what it sees: it holds the file's write lock and writes each record once, after it was
// read. A slice that no thread has taken when the connection comes to it, as when none could open a reader,
// it revises itself.
class ReviseAhead {
public:
    // A record as the edit leaves it, with what sync is to note of it: only those that it changed. Its bytes
    // are the slice's, until the next record's are handed over.
    struct Revised {
        int number;
        unsigned actions;
        std::string_view bytes;
    };

    // `sql` is the change's connection, inside its transaction.
    ReviseAhead(const CacheAhead::Source& source, const PendingEdit& edit, Connection& sql);
    ~ReviseAhead();
    ReviseAhead(const ReviseAhead&) = delete;
    ReviseAhead& operator=(const ReviseAhead&) = delete;

    // Hands each record that the edit changes to `write`, in the edit's order. Throws what reading or
    // revising one threw: DatabaseDamaged for a record that is gone or damaged.
    void forEach(const std::function<void(const Revised&)>& write);

private:
    // A slice's records lie one after another in `bytes` (a moved vector keeps its elements where they are),
    // which the connection frees at once, rather than a string for each
    // record freed on another thread than the one that made it.
    struct Slice {
        bool ready = false;
        std::vector<Revised> revised;
        std::vector<char> bytes;
        std::exception_ptr failure;
    };

    void revise(Connection& sql);
    void reviseSlice(Connection& sql, std::size_t slice, Slice& into) const;
    Slice& slotOf(std::size_t slice) { return m_slots[slice % m_slots.size()]; }
    // The pages that a thread read a slice's records from, which the connection needn't read again: a slot's
    // own, as its slice is.
    PageHandOver& pagesOf(std::size_t slice) { return m_pages[slice % m_pages.size()]; }

    const PendingEdit& m_edit;
    Connection& m_sql;
    const std::size_t m_slices;
    std::vector<Slice> m_slots;
    std::vector<PageHandOver> m_pages;
    std::mutex m_mutex;
    std::condition_variable m_revised; // A slice is ready: the connection waits for one.
    std::condition_variable m_freed;   // Slots are free, or the change has ended: the threads wait.
    std::size_t m_next = 0;            // The first slice that nobody has taken.
    std::size_t m_written = 0;         // Slices before it are written, and their slots free.
    bool m_ended = false;
    std::vector<std::future<void>> m_threads;
};

} // namespace Engine
