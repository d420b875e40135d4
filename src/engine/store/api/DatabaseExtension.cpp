/*
 * Carries out work on whole libraries and on lists of records: properties, sorting, searching,
 * edits of fields and attachments, and copying, converting or recovering a library. A call finds
 * its library through the database, the record ids or the path that it is given, and hands the
 * work to the engine inside Guard, whose Status it returns. Sorting and searching aside give their
 * result to a callback instead of an out parameter, so there the returned Status tells only
 * whether the work was taken on.
 */
#include "engine/store/api/DatabaseExtension.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/query/SortOrder.h"
#include "engine/store/api/ImageCollection.h"
#include "engine/store/api/PdfCollection.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/records/BulkEdit.h"
#include "engine/store/records/FieldEdits.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/upkeep/LibraryCopy.h"
#include "engine/store/upkeep/LibraryFiles.h"
#include "engine/store/upkeep/Recovery.h"

using namespace OVServices;
using namespace Quillmark;

namespace Engine {

namespace {

// A link without a file path is missing only in the Figure field, where a file is expected; in
// another field it counts as a web address and gives false. A link with a path is missing when no
// file exists there.
bool isMissing(const Library& library, const FileLink& link)
{
    const CPath file = library.dataFolder().fileOf(link);
    return file.empty() ? link.field == Field::Figure : !file.exists(); // A web address is not looked for.
}

} // namespace

Status DatabaseExtension::GetDatabaseProperty(IDatabase& database, DatabaseProperty property,
                                              std::string& value)
{
    return Guard([&] {
        const auto stored = Library::Of(database).property(property);
        // A property that isn't stored leaves the value as the caller set it, so a default can be
        // passed in; NoProperty tells the two cases apart.
        value = stored.value_or(value);
        return stored ? Status::Ok : Status::NoProperty;
    });
}

Status DatabaseExtension::SetDatabaseProperty(IDatabase& database, DatabaseProperty property,
                                              std::string_view value)
{
    return Guard([&] { Library::Of(database).setProperty(property, value); });
}

Status DatabaseExtension::SortLibrary(IDatabase& database, std::string_view sortXml, IProgress* progress,
                                      CBasePtr<IRecordList>& sorted)
{
    return Guard([&] {
        Require(!database.IsTrash(), Status::NotImplemented);
        Library& library = Library::Of(database);
        // Sorted first and noted as the library's order afterwards, so an order that makes the
        // sort throw is never stored.
        sorted = CreateInstance<RecordList>(library.sort().sorted(SortOrder(sortXml), progress));
        // A library that can't be written is sorted all the same.
        (void)SetDatabaseProperty(database, DatabaseProperty::LibrarySort, sortXml);
    });
}

Status DatabaseExtension::SortAside(IDatabase& database, CBasePtr<IRecordList> records,
                                    std::string_view sortXml, Aside aside, LibrarySorted done)
{
    return Guard([&] {
        Require(!database.IsTrash(), Status::NotImplemented);
        Library& library = Library::Of(database);
        if (!records) {
            // An order asked for again may be met by the list handed out before, in which case
            // done is called before this method returns.
            if (CBasePtr<IRecordList> again = library.sort().handedAgain(sortXml)) {
                done(Status::Ok, std::move(again));
                return;
            }
            // The callback holds the library's key and no reference, because the library may be
            // gone when the sort ends; Find then gives null and the list still goes to done.
            library.sort().sortAside(sortXml, aside == Aside::Yielding,
                                     [done = std::move(done), key = library.keyOf(Place::Library)](
                                         Status status, std::vector<RecordId> ids) {
                                         CBasePtr<RecordList> sorted;
                                         if (status == Status::Ok) {
                                             sorted = CreateInstance<RecordList>(std::move(ids));
                                             // Handing the list to the sort is what lets
                                             // handedAgain answer the next request for the same
                                             // order.
                                             if (Library* held = Library::Find(key))
                                                 held->sort().handedOut(sorted);
                                         }
                                         // After a failure the list is null, so done has to look
                                         // at the status first.
                                         done(status, std::move(sorted));
                                     });
            return;
        }
        const auto told = [done = std::move(done)](Status status, std::vector<RecordId> ids) {
            done(status, status == Status::Ok ? CreateInstance<RecordList>(std::move(ids)) : nullptr);
        };
        const std::span<const RecordId> ids = records->GetRecordIDs();
        // The first id stands for the whole list, and an empty list counts as the library proper.
        // Records of the Trash can be sorted this way, although the database passed in must not be
        // the Trash.
        const DatabaseKey key = ids.empty() ? library.keyOf(Place::Library) : ids.front().database;
        // If all ids carry the Trash's key, the place is Trash. A key of another library gives
        // Nowhere, and a list that mixes the library proper with its Trash fails the comparison of
        // keys below; both end as NotImplemented.
        const Place place = key == library.keyOf(Place::Library) ? Place::Library
                            : key == library.keyOf(Place::Trash) ? Place::Trash
                                                                 : Place::Nowhere;
        Require(place != Place::Nowhere &&
                    std::ranges::all_of(ids, [&](const RecordId& id) { return id.database == key; }),
                Status::NotImplemented);
        library.sort().sortAside(ids, place, sortXml, aside == Aside::Yielding, told);
    });
}

Status DatabaseExtension::SearchAside(IDatabase& database, std::string_view queryXml,
                                      CBasePtr<IRecordList> scope, Aside aside, Searched done)
{
    return Guard([&] {
        // The query is parsed before anything goes aside, so what Parse throws comes back as this
        // call's Status and done is not called.
        SearchRecordsAside(Library::Of(database), database.IsTrash() ? Place::Trash : Place::Library,
                           Query::Parse(queryXml), std::move(scope), aside == Aside::Yielding,
                           [done = std::move(done)](Status status, std::vector<RecordId> found) {
                               // Whatever had been found before a failure is dropped: done gets
                               // the full result or an empty one.
                               done(status,
                                    status == Status::Ok ? std::move(found) : std::vector<RecordId>());
                           });
    });
}

Status DatabaseExtension::GetPdfCollection(IDatabase& database, CBasePtr<IPdfCollection>& files)
{
    // Made for the library as a whole: whether the database is the Trash is not passed on.
    return Guard([&] { files = CreateInstance<PdfCollection>(Library::Of(database)); });
}

Status DatabaseExtension::GetImageCollection(IDatabase& database, CBasePtr<IImageCollection>& figures)
{
    return Guard([&] { figures = CreateInstance<ImageCollection>(Library::Of(database)); });
}

Status DatabaseExtension::SetField(const IRecordList& records, Field field, std::string_view text,
                                   IProgress* progress)
{
    return Guard([&] {
        // The reference type is named beside the stored fields, so it can be set here, whereas
        // ReplaceFieldText takes stored fields only.
        Require(IsStoredField(field) || field == Field::ReferenceType, Status::NotFound);
        // Owns a copy of the text, because an edit made aside may run after the caller's string is
        // gone.
        const auto set = [field, text = std::string(text)](int, RecordDraft& record) {
            record.setText(field, text);
        };
        // A field in kLinkFields skips the attempt aside. For the others, false from
        // EditRecordsAside means that it didn't take the edit, which is then made below with the
        // progress.
        if (std::ranges::find(kLinkFields, field) == std::end(kLinkFields) &&
            EditRecordsAside(records, set, {field}))
            return;
        EditRecords(records, progress,
                    [&](Transaction&, int number, RecordDraft& record) { set(number, record); });
    });
}

Status DatabaseExtension::ChangeField(const IRecordList& records, const FieldChange& change,
                                      IProgress* progress, int& changed)
{
    // Without Engine:: the name would find this method and not the function. The count is assigned
    // only when the edit returns, so after a failure it keeps the caller's value.
    return Guard([&] { changed = Engine::ChangeField(records, change, progress); });
}

Status DatabaseExtension::MoveField(const IRecordList& records, const FieldMove& move, IProgress* progress,
                                    int& changed)
{
    return Guard([&] { changed = Engine::MoveField(records, move, progress); });
}

Status DatabaseExtension::ReplaceFieldText(const IRecordList& records, Field field,
                                           const Replacement& replacement, IProgress* progress,
                                           std::int64_t& replaced)
{
    return Guard([&] {
        Require(IsStoredField(field), Status::NotFound);
        // False means that the text is replaced in the fields listed, here a span over the single
        // field; ReplaceAnyFieldText passes true, which turns the list into the fields to leave
        // out.
        replaced = ReplaceText(records, {&field, 1}, false, replacement, progress);
    });
}

Status DatabaseExtension::ReplaceAnyFieldText(const IRecordList& records, std::span<const Field> excluded,
                                              const Replacement& replacement, IProgress* progress,
                                              std::int64_t& replaced)
{
    return Guard([&] { replaced = ReplaceText(records, excluded, true, replacement, progress); });
}

Status DatabaseExtension::ChangeReferenceType(const IRecordList& records, RefType from, RefType to,
                                              IProgress* progress, std::int64_t& changed)
{
    return Guard([&] { changed = ChangeType(records, from, to, progress); });
}

Status DatabaseExtension::ConvertLinks(const IRecordList& records, IProgress* progress, LinkCounts& counts)
{
    // The counts are passed on by reference, so unlike the result of ChangeField they may have
    // been altered when this fails.
    return Guard([&] { Engine::ConvertLinks(records, progress, counts); });
}

Status DatabaseExtension::RenameAttachments(const IRecordList& records, const RenameOptions& options,
                                            IProgress* progress, LinkCounts& counts)
{
    return Guard([&] { Engine::RenameAttachments(records, options, progress, counts); });
}

Status DatabaseExtension::ConvertFigures(const IRecordList& records, IProgress* progress, LinkCounts& counts)
{
    return Guard([&] { Engine::ConvertFigures(records, progress, counts); });
}

Status DatabaseExtension::FindMissingLinks(const IRecordList& records, IProgress* progress,
                                           CBasePtr<IRecordList>& missing)
{
    return Guard([&] {
        // The loop runs over a list of its own, since other code may run while the progress is
        // stepped.
        const auto ids = records.Copy();
        std::vector<RecordId> found;
        for (ProgressScope steps(progress, ids->GetCount(), "IDS_MISSING_LINKS_PROGRESS");
             const RecordId& id : ids->GetRecordIDs()) {
            steps.step();
            const Library& library = Library::Holding(id);
            // Stops at the first missing link, so a record with three of them is listed once, and
            // the records found keep the order of the list.
            if (std::ranges::any_of(LinksOf(library, id.number),
                                    [&](const FileLink& link) { return isMissing(library, link); }))
                found.push_back(id);
        }
        missing = CreateInstance<RecordList>(std::move(found));
    });
}

Status DatabaseExtension::CopyLibrary(IDatabase& database, std::string_view newPath, CopyOptions options,
                                      IProgress* progress)
{
    return Guard(
        [&] { Engine::CopyLibrary(Library::Of(database), std::string(newPath), options, progress); });
}

Status DatabaseExtension::IsLibraryInUse(std::string_view path, bool& inUse)
{
    // Set before the work, so after a failure it reads false; only the Status tells that from a
    // library that is not in use.
    inUse = false;
    return Guard([&] { inUse = Engine::IsLibraryInUse(std::string(path)); });
}

Status DatabaseExtension::GetLibraryFormat(std::string_view path, LibraryFormat& format)
{
    return Guard([&] { format = FormatOfLibrary(std::string(path)); });
}

Status DatabaseExtension::ConvertLibrary(std::string_view path, std::string_view newPath, IProgress* progress)
{
    return Guard([&] {
        // The total is 0 and no step is made, because ConvertLibrary is given no progress: the
        // scope merely spans the work.
        const ProgressScope steps(progress, 0, "IDS_ENGINE_CONVERTING");
        Engine::ConvertLibrary(std::string(path), std::string(newPath));
    });
}

Status DatabaseExtension::FinishExpandedLibrary(std::string_view path, IProgress*)
{
    return Guard([&] { Engine::FinishExpandedLibrary(std::string(path)); });
}

Status DatabaseExtension::RecoverLibrary(std::string_view path, std::string_view newPath, IProgress* progress,
                                         int& recovered)
{
    // Reads 0 after a failure, even if some records had been recovered by then, as the number is
    // assigned only when RecoverLibrary returns.
    recovered = 0;
    return Guard(
        [&] { recovered = Engine::RecoverLibrary(std::string(path), std::string(newPath), progress); });
}

Status DatabaseExtension::DeleteLibraryFiles(std::string_view path)
{
    return Guard([&] { Engine::DeleteLibraryFiles(std::string(path)); });
}

} // namespace Engine
