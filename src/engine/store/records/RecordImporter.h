#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/query/DuplicateKey.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FilesInDoubt.h"
#include "engine/store/records/KeyHashSet.h"
#include "engine/store/sql/LogWriteOut.h"

#include <array>

namespace Engine {

class RecordStore;

// Adds any number of records to a library in one transaction, holding none of them in memory. Without a
// commit nothing stays, the copied files included.
class RecordImporter {
public:
    // The file to copy into the library for a link, or an empty path to keep the link as it is.
    using FileSource = std::function<CPath(const FileLink&)>;

    // Term lists are updated as the preference for imports says. Throws for a Trash.
    explicit RecordImporter(OVServices::IDatabase& into);

    // Of a duplicate key, which may be long: every author and the title. Far too wide for two keys to meet by
    // chance, and it holds a library of a million records in some tens of megabytes.
    using KeyHash = std::array<std::uint64_t, 2>;
    // Makes the keys that isDuplicate compares, none for a record that duplicates nothing. For one other
    // thread, which may make them ahead.
    using KeyMaker = std::function<std::optional<KeyHash>(const RecordDraft&)>;

    // By the user's duplicates preference: of a record in the library, or of one added here.
    bool isDuplicate(const RecordDraft& record);
    // Of the record whose key a maker from keyMaker made.
    bool isDuplicate(const std::optional<KeyHash>& key);
    KeyMaker keyMaker();
    // `asked`: isDuplicate has just been asked about this very record, and the key that it found serves.
    // `termsGathered`: the caller gathers the record's terms itself, in this transaction, when the term lists
    // are to be updated. The draft is left to the caller to free, on the thread that made it if that is
    // cheaper.
    RecordId add(RecordDraft&& record, const FileSource& fileSource = {}, bool asked = false,
                 bool termsGathered = false);
    // Packs a record as add stores it, for addPacked. For another thread, which may pack them ahead.
    using Packer = std::function<std::string(RecordDraft& record)>;
    Packer packer();
    // As add without files, of a record that a packer packed, whose key (if duplicates are looked for) is the
    // one that isDuplicate was just asked about.
    RecordId addPacked(std::string_view bytes, bool termsGathered = false);
    // The same, of such a record read ahead too (RecordView), which is given its number.
    RecordId addPacked(RecordView& record, bool termsGathered = false);
    bool updatesTerms() const { return m_terms == TermUpdate::Yes; }
    // For what belongs to the same change.
    Transaction& transaction() { return m_transaction; }
    // The records that were added, in order. The commit's steps serve the window through the progress and
    // hear its Cancel; it may be null.
    CBasePtr<OVServices::IRecordList> commit(OVServices::IProgress* progress = nullptr);

private:
    void copyFiles(RecordDraft& record, Field field, const FileSource& fileSource);
    // Stores a record with `insert`, which answers its number, and keeps its key.
    RecordId store(const std::optional<KeyHash>& key,
                   const std::function<int(RecordStore&, TermUpdate)>& insert, bool termsGathered);
    void readDuplicateKeys();
    // The records' rows in `record` and sync's notes of them, at the commit.
    void noteAdded(OVServices::IProgress* progress);

    // The files copied in, for a program stopped before the commit; it outlives the transaction, whose
    // rollback removes them.
    std::optional<FilesInDoubt> m_doubts;
    Transaction m_transaction;
    // From the many-thousandth record to the commit, so that the commit waits for the last of the log only.
    std::optional<LogWriteOut> m_writeOut;
    int m_storedCount = 0;
    TermUpdate m_terms;
    std::optional<DuplicateKey> m_duplicateKey; // Nothing until the first question.
    KeyHashSet m_knownKeys;
    std::optional<KeyHash> m_askedKey;
    std::vector<std::array<int, 2>> m_added; // Runs of consecutive numbers: the first and the last of each.
};

// For records of another library: the files that its data folder has.
RecordImporter::FileSource FilesIn(const DataFolder& folder);
// For a record from XML: those of the library that it came from, if that is open.
RecordImporter::FileSource FilesOfSource(const QMRecord& record);

} // namespace Engine
