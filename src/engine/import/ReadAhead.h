#pragma once

#include "engine/import/Translation.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/terms/TermStore.h"

namespace Engine {

// What the storing thread gets of each record: how much of the text has been read, and what the reading
// threads have made of the record ahead.
struct ReadRecord {
    RecordDraft record;
    std::size_t bytesRead = 0;
    std::optional<RecordImporter::KeyHash> duplicateKey;
    RecordTerms terms;
};
using ReadRecordReceiver = std::function<void(ReadRecord& read)>;

// Reads the records of a text with a filter, a few batches ahead of the caller's thread, which stores them in
// the text's order: the import then takes about as long as its slowest part alone. One thread splits the
// text into records' tagged lines; a few others take their batches in turn, each building the records of its
// own and making each one's duplicate key and terms with copies of the makers that it is given, and each
// frees what `store` has left of them. It runs its course unless `store` throws. What any of them throws
// ends all, and is thrown here once the others have stopped.
void ReadAhead(const FilterInterpreter& filter, ByteStream& bytes, const RecordImporter::KeyMaker& keyMaker,
               const TermStore::Splitter& splitter, const ReadRecordReceiver& store);

} // namespace Engine
