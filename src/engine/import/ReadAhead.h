#pragma once

#include "engine/import/Translation.h"
#include "engine/store/records/RecordImporter.h"

namespace Engine {

// What the storing thread gets: a record, how much of the text has been read, and the record's duplicate key.
using KeyedRecordReceiver = std::function<void(RecordDraft&& record, std::size_t bytesRead,
                                               const std::optional<RecordImporter::KeyHash>& duplicateKey)>;

// Reads the records of a text on a thread of its own, a few batches ahead of the caller's thread, which
// stores them: the two halves of an import then take about as long as the slower one alone. `read` gets the
// receiver to hand its records to, and runs its course unless `store` throws. The reading thread makes each
// record's duplicate key too, when it is given a maker, and frees the records that `store` has left. What
// either throws ends both, and is thrown here once the reading thread has stopped.
void ReadAhead(const std::function<void(const RecordReceiver&)>& read, RecordImporter::KeyMaker keyMaker,
               const KeyedRecordReceiver& store);

} // namespace Engine
