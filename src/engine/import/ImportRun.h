#pragma once

#include "engine/core/Progress.h"
#include "engine/import/ReadAhead.h"
#include "services/IImportService.h"

#include <unordered_set>

namespace Engine {

// The storing side of one import: sorts out duplicates, and leaves nothing behind without a commit.
class ImportRun {
public:
    ImportRun(OVServices::IDatabase& into, Quillmark::DuplicateHandling duplicates);
    ~ImportRun();

    void add(RecordDraft&& record, const RecordImporter::FileSource& files = {});
    // As `maker` made it.
    void add(ReadRecord& read);
    // For threads that read ahead: makes each record's duplicate key when duplicates are looked for and its
    // terms when the term lists are updated, of the record as read; then lets `change` change it, and packs
    // it.
    ReadRecordMaker maker(const std::function<void(RecordDraft&)>& change);
    // Duplicates included.
    int recordsSeen() const { return m_recordsSeen; }
    // Within the import's progress, which goes on through the commit: up to the user's library's, its window
    // is served and its Cancel undoes the whole import; from then on it offers no Cancel, while the library's
    // listeners hear of the records.
    void commit(Quillmark::IImportExtension::Result& result, OVServices::IProgress* progress,
                const ProgressScope& steps);

private:
    void store(RecordDraft&& record, const RecordImporter::FileSource& files, bool isDuplicate);
    // Takes the first of each of the journals that the records bring, to be entered after the records; the
    // others are left to be freed with the record, on the thread that made it.
    void holdJournals(std::vector<RecordTerms::Journal>& journals);
    void enterJournals();
    void openDuplicatesLibrary();

    RecordImporter m_importer;
    Quillmark::DuplicateHandling m_handling;
    CPath m_duplicatesPath;
    CBasePtr<Library> m_duplicatesLibrary;
    std::optional<RecordImporter> m_duplicatesImporter;
    bool m_duplicatesLibraryIsTentative = false; // Made for this import, which hasn't succeeded yet.
    int m_recordsSeen = 0;
    int m_duplicateCount = 0;
    bool m_splitsTerms = false; // A splitter was handed out, so each record read comes with its terms.
    // Entered as they come, the journals' terms were written into pages of the term lists that the log
    // already held, which had SQLite read and rewrite all of the log after the first of them at the commit.
    RecordTerms m_journals;
    // Their keys, looked up by the hash that the reading threads made with each.
    struct HashOfKey {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
        std::size_t operator()(const RecordTerms::Journal& journal) const { return journal.keyHash; }
    };
    struct SameKey {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
        bool operator()(const RecordTerms::Journal& a, std::string_view b) const { return a.key == b; }
        bool operator()(std::string_view a, const RecordTerms::Journal& b) const { return a == b.key; }
    };
    std::unordered_set<std::string, HashOfKey, SameKey> m_journalsHeld;
};

} // namespace Engine
