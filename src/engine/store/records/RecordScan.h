#pragma once

#include "engine/core/RecordView.h"
#include "services/RecordId.h"

#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class Connection;
class Library;
class PendingEdit;
class ProgressScope;

// Gets a record, valid during the call only, and its position in the list.
using RecordVisitor = std::function<void(std::size_t position, const RecordView& record)>;

// A library as it was when this was made, for scans on a thread of the pool: its connections began reading
// then, and a scan through them touches nothing else of the library's but Library::noteDamaged. Make it on
// the main thread, while no transaction is open; it may go on another. A yielding scan, which nobody waits
// for, leaves the processor to other threads first.
struct ScanSnapshot {
    explicit ScanSnapshot(Library& library, bool yielding = true);
    ~ScanSnapshot();

    Library& library;
    // What a change stored aside makes of the records that it is changing, which the readers may not see yet.
    std::shared_ptr<const PendingEdit> pending;
    std::vector<std::unique_ptr<Connection>> readers; // One for each thread.
    bool expectsAll;                                  // Else another program may be deleting records.
    bool yielding;
};

// Reads the records of a list, which may span libraries, in whatever order is fastest. Ids of records that
// have gone are passed over. The cost follows the length of the list, not the size of the library.
//
// A long list is shared among threads. Each has its own visitor, which `makeVisitor` makes on the calling
// thread.
//
// With a snapshot, all the ids are of its library and are read as it was then.
void ScanRecords(std::span<const RecordId> ids, ProgressScope& progress,
                 const std::function<RecordVisitor()>& makeVisitor, ScanSnapshot* snapshot = nullptr);
// The same for records of one library, by number, all of them where the library holds them; the position
// is in `numbers`.
void ScanRecords(Library& library, std::span<const int> numbers, ProgressScope& progress,
                 const std::function<RecordVisitor()>& makeVisitor);

} // namespace Engine
