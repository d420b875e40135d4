#pragma once

#include "engine/import/Translation.h"

namespace Engine {

// Reads the records of a text on a thread of its own, a few batches ahead of the caller's thread, which
// stores them: the two halves of an import then take about as long as the slower one alone. `read` gets the
// receiver to hand its records to, and runs its course unless `store` throws. What either throws ends both,
// and is thrown here once the reading thread has stopped.
void ReadAhead(const std::function<void(const RecordReceiver&)>& read, const RecordReceiver& store);

} // namespace Engine
