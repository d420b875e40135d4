#pragma once

#include "engine/import/Translation.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/terms/TermStore.h"

namespace Engine {

// What the storing thread gets of each record: how much of the text has been read, and what the reading
// thread has made of the record ahead.
struct ReadRecord {
    RecordDraft record;
    std::size_t bytesRead = 0;
    std::optional<RecordImporter::KeyHash> duplicateKey;
    RecordTerms terms;
};
using ReadRecordReceiver = std::function<void(ReadRecord& read)>;

// Reads the records of a text on a thread of its own, a few batches ahead of the caller's thread, which
// stores them: the halves of an import then take about as long as the slowest one alone. `read` gets the
// receiver to hand its records to, and runs its course unless `store` throws. A second thread makes each
// record's duplicate key and terms, with the makers that it is given, and the reading thread frees what
// `store` has left of the records. What any of them throws ends all, and is thrown here once the others have
// stopped.
void ReadAhead(const std::function<void(const RecordReceiver&)>& read, RecordImporter::KeyMaker keyMaker,
               TermStore::Splitter splitter, const ReadRecordReceiver& store);

} // namespace Engine
