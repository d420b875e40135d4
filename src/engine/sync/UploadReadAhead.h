#pragma once

#include "engine/store/records/CacheAhead.h"

#include <future>
#include <memory>

namespace Engine {

// For a large upload, whose window's thread reads every record with its sync item as it packs the next batch
// and again as it stores the answer: where the library is larger than what the system's cache keeps of it
// beside other work, each page that it read from the disk held the window for some tens of milliseconds at a
// million references. A thread of the pool counts the changes to send, and then reads the records after
// those packed, with their sync items and their places among the groups' members, a range at a time through
// a connection of its own, waiting while it is far enough ahead, so that their pages are in the system's
// cache by then. Nothing is taken from what
// it reads, and nothing waits for it but the count and the library's close: it reads only for that cache, and
// where it fails or lags, the window's thread reads what it needs as before.
class UploadReadAhead {
public:
    // Below this many records the library is small enough for the system's cache to keep, and for its
    // changes to be counted at once on the window's thread: a thread and a connection of their own took more
    // of the upload's memory than they saved.
    static constexpr int kWorthFrom = 50000;
    static bool WorthIn(const Library& library);

    explicit UploadReadAhead(const Library& library);
    // Stops the reading without waiting for it: the range under way ends on the pool, which then closes the
    // connection.
    ~UploadReadAhead();
    UploadReadAhead(const UploadReadAhead&) = delete;
    UploadReadAhead& operator=(const UploadReadAhead&) = delete;

    // The changes to send (SyncItems::countChanges), counted before the first records are read.
    std::future<long> countChanges();
    // The records up to `record` are being packed.
    void reached(int record);

private:
    struct State;
    // A reading on the pool, unless one is under way; the count first, where there is one.
    void start(std::shared_ptr<std::promise<long>> count = nullptr);
    static void read(State& state, std::promise<long>* count);

    const Library& m_library;
    std::shared_ptr<State> m_state;
};

} // namespace Engine
