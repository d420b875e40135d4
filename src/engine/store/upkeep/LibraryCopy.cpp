/*
 * Copies a library's database file whole, then erases from the copy what the options leave out,
 * and last brings over the attached files. That order matters: the files are chosen by the links
 * still in the copy, so those of erased records or emptied fields are not copied.
 */
#include "engine/store/upkeep/LibraryCopy.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/LibraryFile.h"
#include "engine/store/upkeep/LibraryFiles.h"

using namespace OVServices;
using CopyOptions = Quillmark::IDatabaseExtension::CopyOptions;

namespace Engine {

namespace {

void cutDown(Library& copy, const Library& source, CopyOptions options, IProgress* progress)
{
    RecordStore& records = copy.records();
    Transaction transaction(copy);
    if (options.records) {
        std::vector<int> unwanted = records.numbers(Place::Library);
        // The selection holds ids, but erasing goes by number. A number means the same record in
        // both libraries, since the copy's file came from the source's.
        std::erase_if(unwanted, [&](int number) { return options.records->Contains(source.idOf(number)); });
        // With a selection the whole trash goes, even a selected record in it: of 1, 2, 3 and a
        // trashed 4, selecting 2 erases 1, 3 and 4.
        std::ranges::copy(records.numbers(Place::Trash), std::back_inserter(unwanted));
        records.erase(transaction, unwanted, progress);
    }
    if (!options.withFiles) {
        for (const RecordLink& use : AllLinks(copy))
            records.edit(transaction, use.record, TermUpdate::No,
                         [&](RecordDraft& record) { record.setText(use.link.field, {}); });
    }
    SyncTracker::Purge(transaction);
    transaction.commit();
}

} // namespace

void CopyLibrary(Library& source, const CPath& newPath, CopyOptions options, IProgress* progress)
{
    Require(!source.isBusy(), Status::DatabaseBusy);
    source.awaitChangeAside(); // The copy is of the file, which has it once stored.
    const auto write = [&](const CPath& file) { source.file().copyTo(file); };
    CreateLibraryFiles(newPath, write, [&] {
        const CBasePtr<Library> copy = Library::Open(newPath);
        // A copy without either restriction skips this and so keeps its trash.
        if (options.records || !options.withFiles)
            cutDown(*copy, source, options, progress);
        CopyUsedFiles(source.dataFolder(), *copy, progress);
    });
}

void CopyUsedFiles(const DataFolder& from, const Library& to, IProgress* progress)
{
    const std::vector<RecordLink> uses = AllLinks(to);
    ProgressScope steps(progress, uses.size(), "IDS_ENGINE_COPYING_FILES");
    for (const auto& [record, link] : uses) {
        steps.step();
        const CPath file = from.fileOf(link);
        // A file that two records name is copied once, as the second finds it there.
        if (!link.storedName().empty() && file.exists() && !to.dataFolder().fileOf(link).exists())
            to.dataFolder().addCopyAs(link, file);
    }
}

} // namespace Engine
