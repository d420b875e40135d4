/*
 * Collects the records of one import into a transaction on the user's library, and sorts out
 * duplicates, which are counted and dropped or diverted to a library beside it. Records arrive
 * whole, or packed by the function that maker() returns, which must be asked for before the first
 * packed record because it also settles whether terms are split off. Journals from packed records
 * are held back and entered in bulk. Everything is made final in commit(); a run destroyed without
 * it removes the duplicates' library if it created one.
 */
#include "engine/import/ImportRun.h"

#include "engine/core/Guard.h"
#include "engine/store/upkeep/LibraryFiles.h"
#include "foundation/strings/LocalString.h"

using Quillmark::DuplicateHandling;

namespace Engine {

namespace {

CPath duplicatesPathOf(const CPath& library)
{
    return library.get_item(CPath::item_parent) /
           (wLocalString("IDS_IMPORT_DUPLICATES_LIBRARY", library.stem()) + L".qmk");
}

} // namespace

ImportRun::ImportRun(OVServices::IDatabase& into, DuplicateHandling duplicates)
    : m_importer(into), m_handling(duplicates), m_duplicatesPath(duplicatesPathOf(into.GetPath()))
{
}

// The importer goes first, as it works on the library that is then closed and deleted. Guard turns
// a failure into a status, since a destructor must not throw.
ImportRun::~ImportRun()
{
    m_duplicatesImporter.reset();
    if (m_duplicatesLibraryIsTentative) {
        std::ignore = Guard([&] {
            m_duplicatesLibrary->close();
            DeleteLibraryFiles(m_duplicatesPath);
        });
    }
}

void ImportRun::add(RecordDraft&& record, const RecordImporter::FileSource& files)
{
    // Asked before the record is moved away. ImportAll skips the check.
    const bool isDuplicate = m_handling != DuplicateHandling::ImportAll && m_importer.isDuplicate(record);
    store(std::move(record), files, isDuplicate);
}

void ImportRun::add(ReadRecord& read)
{
    const bool isDuplicate =
        m_handling != DuplicateHandling::ImportAll && m_importer.isDuplicate(read.duplicateKey);
    // When duplicates aren't diverted an empty record will do, because store() then merely counts
    // it.
    if (isDuplicate) {
        // Unpacked only for the duplicates' library, which packs it anew at its own time.
        return store(m_handling == DuplicateHandling::Divert ? RecordDraft(RecordView(0, read.packed))
                                                             : RecordDraft(),
                     {}, true);
    }
    // Counted here since this path bypasses store(), which counts the duplicates.
    ++m_recordsSeen;
    m_importer.addPacked(read.view, m_splitsTerms);
    if (m_splitsTerms) {
        holdJournals(read.terms.journals);
        TermStore::Of(m_importer.transaction().library())
            .gatherPlainTerms(m_importer.transaction(), read.terms);
    }
}

void ImportRun::holdJournals(std::vector<RecordTerms::Journal>& journals)
{
    // Bounds what is held where the file names very many journals.
    constexpr std::size_t kMostHeld = 20'000;
    for (RecordTerms::Journal& journal : journals) {
        if (m_journalsHeld.contains(journal))
            continue;
        // The key is copied before the journal is moved from.
        m_journalsHeld.insert(journal.key);
        m_journals.journals.push_back(std::move(journal));
    }
    // Checked after a record's whole list, so the number held can exceed the limit by part of that
    // list.
    if (m_journals.journals.size() >= kMostHeld)
        enterJournals();
}

// In the order in which the records brought them, as each would have been entered as it came.
void ImportRun::enterJournals()
{
    TermStore::Of(m_importer.transaction().library()).gather(m_importer.transaction(), m_journals);
    m_journals.journals.clear();
    // A journal that turns up again later is held and gathered once more.
    m_journalsHeld.clear();
}

ReadRecordMaker ImportRun::maker(const std::function<void(RecordDraft&)>& change)
{
    const RecordImporter::KeyMaker keys =
        m_handling == DuplicateHandling::ImportAll ? RecordImporter::KeyMaker() : m_importer.keyMaker();
    m_splitsTerms = m_importer.updatesTerms();
    const TermStore::Splitter terms =
        m_splitsTerms ? TermStore::Of(m_importer.transaction().library()).splitter() : TermStore::Splitter();
    // Captures its tools by value and not the run, so making a record touches none of the run's
    // counters or lists.
    return [keys, terms, change, pack = m_importer.packer()](ReadRecord& read) {
        if (keys)
            read.duplicateKey = keys(read.record);
        if (terms)
            read.terms = terms(read.record);
        // Comes after the duplicate key and the terms, which therefore reflect the record as read,
        // but before packing, so the change is stored.
        change(read.record);
        read.packed = pack(read.record);
        // Made from the packed bytes, which must be complete by now.
        read.view.assign(0, read.packed);
        read.record = {};
    };
}

void ImportRun::store(RecordDraft&& record, const RecordImporter::FileSource& files, bool isDuplicate)
{
    ++m_recordsSeen;
    if (!isDuplicate) {
        m_importer.add(std::move(record), files, m_handling != DuplicateHandling::ImportAll);
        return;
    }
    ++m_duplicateCount;
    // The duplicates' library has term lists of its own.
    if (m_handling == DuplicateHandling::Divert) {
        // Opened at the first duplicate, so an import without any creates no extra library.
        if (!m_duplicatesImporter)
            openDuplicatesLibrary();
        m_duplicatesImporter->add(std::move(record), files);
    }
}

void ImportRun::commit(Quillmark::IImportExtension::Result& result, OVServices::IProgress* progress,
                       const ProgressScope& steps)
{
    // The user's library last, so that it is unchanged whichever of the two fails.
    const auto duplicates = m_duplicatesImporter ? m_duplicatesImporter->commit(progress) : nullptr;
    // Enters the journals still held, which would otherwise miss the transaction that is about to
    // be committed.
    enterJournals();
    // Runs once the transaction is committed; `steps` is held by reference and must live until
    // then.
    m_importer.transaction().afterCommit([&steps] { steps.pastUndoing(); });
    result.imported = m_importer.commit(progress);
    // Reached when both commits have succeeded; until then the destructor would delete a newly
    // created duplicates' library.
    m_duplicatesLibraryIsTentative = false;
    result.duplicateCount = m_duplicateCount;
    result.duplicates = duplicates;
    result.duplicatesLibrary = duplicates ? &m_duplicatesLibrary->database() : nullptr;
}

// Uses the library if it is open, opens it if it exists, and creates it otherwise. Just a created
// one is tentative, so one from an earlier import is not deleted when this run fails.
void ImportRun::openDuplicatesLibrary()
{
    m_duplicatesLibrary = Library::Find(m_duplicatesPath);
    if (!m_duplicatesLibrary && m_duplicatesPath.exists()) {
        m_duplicatesLibrary = Library::Open(m_duplicatesPath);
    } else if (!m_duplicatesLibrary) {
        m_duplicatesLibrary = Library::Create(m_duplicatesPath);
        m_duplicatesLibraryIsTentative = true;
    }
    m_duplicatesImporter.emplace(m_duplicatesLibrary->database());
}

} // namespace Engine
