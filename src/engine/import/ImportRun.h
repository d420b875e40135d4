#pragma once

#include "engine/store/records/RecordImporter.h"
#include "services/IImportService.h"

namespace Engine {

// The storing side of one import: sorts out duplicates, and leaves nothing behind without a commit.
class ImportRun {
public:
    ImportRun(OVServices::IDatabase& into, Quillmark::DuplicateHandling duplicates);
    ~ImportRun();

    void add(RecordDraft&& record, const RecordImporter::FileSource& files = {});
    // With the key that a maker from keyMaker made of it.
    void add(RecordDraft&& record, const std::optional<RecordImporter::KeyHash>& duplicateKey);
    // For a thread that reads ahead; none when duplicates are not looked for.
    RecordImporter::KeyMaker keyMaker();
    // Duplicates included.
    int recordsSeen() const { return m_recordsSeen; }
    void commit(Quillmark::IImportExtension::Result& result);

private:
    void store(RecordDraft&& record, const RecordImporter::FileSource& files, bool isDuplicate);
    void openDuplicatesLibrary();

    RecordImporter m_importer;
    Quillmark::DuplicateHandling m_handling;
    CPath m_duplicatesPath;
    CBasePtr<Library> m_duplicatesLibrary;
    std::optional<RecordImporter> m_duplicatesImporter;
    bool m_duplicatesLibraryIsTentative = false; // Made for this import, which hasn't succeeded yet.
    int m_recordsSeen = 0;
    int m_duplicateCount = 0;
};

} // namespace Engine
