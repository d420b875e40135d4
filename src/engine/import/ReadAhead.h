#pragma once

#include "engine/import/Translation.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/terms/TermStore.h"

namespace Engine {

// What the storing thread gets of each record: how much of the text has been read, and what the reading
// threads have made of the record ahead.
struct ReadRecord {
    RecordDraft record; // Until it is packed.
    std::size_t bytesRead = 0;
    std::optional<RecordImporter::KeyHash> duplicateKey;
    RecordTerms terms;
    std::string packed; // RecordImporter::packer's.
    // The packed record read, which its reader's thread spares the storing one. Valid while the record stays
    // where it was made.
    RecordView view;
};
using ReadRecordReceiver = std::function<void(ReadRecord& read)>;
// Makes what the storing thread needs of a record, ahead of it.
using ReadRecordMaker = std::function<void(ReadRecord& read)>;

// Reads the records of a text with a filter, some batches ahead of the caller's thread, which stores them in
// the text's order: the import then takes about as long as its slowest part alone. One thread splits the
// text into records' tagged lines; a few others each take the next batch of them as they come free, build its
// records and make what `store` needs of each with a copy of the maker, and each frees what `store` has left
// of the records that it made. It runs its course unless `store` throws. What any of them throws ends all,
// and is thrown here once the others have stopped: of the making threads, what was thrown for the earliest
// batch, once those before it are stored. Where the records begin with a tag of their own, as RIS's, the text
// is split on several threads too (ReadInPieces).
void ReadAhead(const FilterInterpreter& filter, ByteStream& bytes, const ReadRecordMaker& maker,
               const ReadRecordReceiver& store);

} // namespace Engine
