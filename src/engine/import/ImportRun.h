#pragma once

#include "engine/core/Progress.h"
#include "engine/import/ReadAhead.h"
#include "services/IImportService.h"

namespace Engine {

// The storing side of one import: sorts out duplicates, and leaves nothing behind without a commit.
class ImportRun {
public:
    ImportRun(OVServices::IDatabase& into, Quillmark::DuplicateHandling duplicates);
    ~ImportRun();

    void add(RecordDraft&& record, const RecordImporter::FileSource& files = {});
    // With the key and the terms that the makers below made of it.
    void add(ReadRecord& read);
    // For a thread that reads ahead; none when duplicates are not looked for.
    RecordImporter::KeyMaker keyMaker();
    // For that thread too; none when the term lists are not updated.
    TermStore::Splitter termSplitter();
    // Duplicates included.
    int recordsSeen() const { return m_recordsSeen; }
    // Within the import's progress, which goes on through the commit: up to the user's library's, its window
    // is served and its Cancel undoes the whole import; from then on it offers no Cancel, while the library's
    // listeners hear of the records.
    void commit(Quillmark::IImportExtension::Result& result, OVServices::IProgress* progress,
                const ProgressScope& steps);

private:
    // `terms`: those that the splitter made, when it was asked.
    void store(RecordDraft&& record, const RecordImporter::FileSource& files, bool isDuplicate,
               const RecordTerms* terms = nullptr);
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
};

} // namespace Engine
