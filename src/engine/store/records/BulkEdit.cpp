#include "engine/store/records/BulkEdit.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/files/FilesInDoubt.h"
#include "engine/store/files/LinkEditor.h"
#include "engine/store/records/CacheAhead.h"
#include "engine/store/records/RecordStore.h"

#include <algorithm>
#include <optional>

using namespace OVServices;
using namespace Quillmark;

namespace Engine {

namespace {

// Of the notes for sync that a change writes in one statement, between which the window is served: 4,096 took
// 45 ms on a busy machine.
constexpr std::size_t kNotesPerStatement = 1024;

using LinkChange =
    std::function<void(LinkEditor&, RecordDraft&, const LinkEditor::FieldTexts&, const DataFolder&)>;

// The files that a change adds go if it fails, and those that it replaces go once it is stored; until then
// both are in doubt, as they are for a program stopped on the way.
void editLinks(const IRecordList& records, IProgress* progress, const LinkChange& change,
               const char* title = "IDS_ENGINE_CHANGING")
{
    std::optional<FilesInDoubt> doubts;
    const auto edit = [&](Transaction& transaction, int number, RecordDraft& record) {
        const Library& library = transaction.library();
        const auto noted = [&](const FileLink& link) {
            if (!doubts)
                doubts.emplace(library);
            doubts->note(link);
        };
        const RecordDraft before = record;
        const std::string bytes = before.pack();
        const RecordView view(number, bytes);
        LinkEditor links(library.dataFolder(), before.text(Field::FileAttachments), noted);
        change(links, record, [&](Field field) { return view.plainText(field); }, library.dataFolder());
        if (links.added().empty())
            return;

        record.setText(Field::FileAttachments, links.fieldText());
        for (const Field field : kLinkFields) {
            const auto kept = FileLink::AllIn(field, record.text(field));
            for (const FileLink& link : FileLink::AllIn(field, before.text(field))) {
                if (std::ranges::find(kept, link) == kept.end())
                    noted(link);
            }
        }
        transaction.afterRollback([&library, added = FileLink::FieldText(links.added())] {
            ReleaseFiles(library, Field::FileAttachments, added, {});
        });
        for (const Field field : kLinkFields) {
            transaction.afterCommit([&library, field, old = std::string(before.text(field))] {
                ReleaseFiles(library, field, old, {});
            });
        }
    };
    EditRecords(records, progress, edit, TermUpdate::No, DiskWait::InCommit, title);
}

// A change of many records leaves much of the log for the disk to take.
void waitForTheDisk(const Library& library, IProgress* progress)
{
    (void)ServeWhile(progress, [&library] { library.syncCommitted(); });
}

} // namespace

void EditRecords(const IRecordList& records, IProgress* progress,
                 const std::function<void(Transaction&, int, RecordDraft&)>& change, TermUpdate terms,
                 DiskWait wait, const char* title)
{
    std::vector ids(records.GetRecordIDs().begin(), records.GetRecordIDs().end());
    if (ids.empty())
        return;
    // Neighbours share pages. A change's list comes in order: sorting a million again took the window 50 ms.
    if (!std::ranges::is_sorted(ids))
        std::ranges::sort(ids);
    Library& library = Library::Holding(ids.front());
    ProgressScope steps(progress, ids.size(), title);
    {
        Transaction transaction(library, wait == DiskWait::Aside ? Transaction::Durability::Deferred
                                                                 : Transaction::Durability::Durable);
        // What is committed stays so: from then on a cancel would go unheard, while the disk takes the log
        // and the listeners hear of the change.
        transaction.afterCommit([&steps] { steps.pastUndoing(); });
        ReferenceChanges changes;
        std::vector<int> numbers;
        numbers.reserve(ids.size());
        for (const RecordId& id : ids)
            numbers.push_back(id.number);
        CacheAhead ahead(library, numbers);
        for (const RecordId& id : ids) {
            steps.step();
            ahead.reached(std::size_t(&id - ids.data()));
            Require(library.placeOf(id) != Place::Nowhere, Status::NotFound);
            library.records().edit(
                transaction, id.number, terms,
                [&](RecordDraft& record) { change(transaction, id.number, record); }, &changes);
        }
        // Noted once all are stored, so that no page of the notes goes to the log before the commit and is
        // written there again: SQLite would read all of the log after it once more to commit.
        for (std::size_t start = 0; start < changes.size(); start += kNotesPerStatement) {
            ServeWindow(progress);
            library.sync().referencesChanged(
                transaction,
                std::span(changes).subspan(start, std::min(kNotesPerStatement, changes.size() - start)));
        }
        transaction.commit(progress);
    }
    if (wait == DiskWait::Aside)
        waitForTheDisk(library, progress);
}

bool EditRecordsAside(const IRecordList& records, const PendingEdit::Change& change,
                      std::vector<Field> fields)
{
    if (records.GetCount() < static_cast<int>(RecordStore::kStoredAsideFrom))
        return false;
    Library& library = Library::Holding(records.GetRecordID(0));
    if (!library.canChangeAside())
        return false;
    // A change before it may take back where the records are; one that only sets fields, it goes after.
    if (!library.mayGoAfterAside())
        library.awaitChangeAside();
    // Looked up in the numbers' order where the list is of one place: in the list's, as the window sorts it,
    // a million went all over memory, and sorting 750,000 of them took about 40 ms of the window.
    const std::span<const RecordId> ids = records.GetRecordIDs();
    std::vector<int> numbers(ids.size());
    std::ranges::transform(ids, numbers.begin(), &RecordId::number);
    numbers = AscendingNumbers(numbers, library.records().lastNumber());
    const DatabaseKey key = ids.front().database;
    if (std::ranges::all_of(ids, [&](const RecordId& id) { return id.database == key; })) {
        for (const int number : numbers)
            Require(library.placeOf({key, number}) != Place::Nowhere, Status::NotFound);
    } else {
        for (const RecordId& id : ids)
            Require(library.placeOf(id) != Place::Nowhere, Status::NotFound);
    }
    library.records().editAside(std::move(numbers), change, std::move(fields));
    return true;
}

void ConvertLinks(const IRecordList& records, IProgress* progress, LinkCounts& counts)
{
    const FileNaming naming({});
    editLinks(records, progress, [&](LinkEditor& links, RecordDraft&, const auto& texts, const DataFolder&) {
        links.makeRelative(naming, texts, counts);
    });
}

void ConvertFigures(const IRecordList& records, IProgress* progress, LinkCounts& counts)
{
    const FileNaming naming({RenameOptions::Scheme::KeepName});
    editLinks(records, progress,
              [&](LinkEditor& links, RecordDraft& record, const auto& texts, const DataFolder& folder) {
                  const FileLink figure{Field::Figure, std::string(record.text(Field::Figure))};
                  if (figure.text.empty())
                      return;
                  if (Guard([&] { links.add({folder.fileOf(figure).utf8()}, true, naming, texts); }) !=
                      Status::Ok) {
                      ++counts.failed;
                      return;
                  }
                  record.setText(Field::Figure, {});
                  ++counts.changed;
                  ++counts.records;
              });
}

void RenameAttachments(const IRecordList& records, const RenameOptions& options, IProgress* progress,
                       LinkCounts& counts)
{
    const FileNaming naming(options);
    editLinks(
        records, progress,
        [&](LinkEditor& links, RecordDraft&, const auto& texts, const DataFolder&) {
            links.renameAfterFields({}, naming, texts, counts);
        },
        "IDS_RENAMEPDFS_PROGRESS");
}

} // namespace Engine
