#pragma once

#include "engine/core/RecordView.h"
#include "services/RecordId.h"

#include <functional>

namespace Engine {

class ProgressScope;

// Gets a record, valid during the call only, and its position in the list.
using RecordVisitor = std::function<void(std::size_t position, const RecordView& record)>;

// Reads the records of a list, which may span libraries, in whatever order is fastest. Ids of records that
// have gone are passed over. The cost follows the length of the list, not the size of the library.
//
// A long list is shared among threads. Each has its own visitor, which `makeVisitor` makes on the calling
// thread.
void ScanRecords(std::span<const RecordId> ids, ProgressScope& progress,
                 const std::function<RecordVisitor()>& makeVisitor);

} // namespace Engine
