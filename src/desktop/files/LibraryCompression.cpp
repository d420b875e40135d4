/*
 * Writes a library's data folder into a zip archive, either directly or by way of a temporary
 * copy. CreateCompressedLibrary() picks the way: the copy is needed when records or attachments
 * are left out, or when the library is read-only. Narrowing to one group also happens in the copy,
 * so the user's own groups stay as they are. Failures travel as exceptions up to
 * CreateCompressedLibrary(), which reports them and answers false, but keeps quiet about a
 * cancellation.
 */
#include "desktop/files/CompressedLibrary.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/strings/LocalString.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IGroupsExtension.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/ProgressCallback.h"

#include <QScopeGuard>

using namespace OVServices;

namespace {

// Leaves one group set with its groups, or one group in its set.
void RemoveGroups(IDatabase& database, const std::string& keptId)
{
    CBasePtr<IGroups> groups;
    ThrowOnError(database.GetGroups(groups));
    const auto extension = GetGroupsExtension();
    std::vector<Quillmark::StoredGroupSet> sets;
    ThrowOnError(extension->GetGroupSets(*groups, sets));
    std::vector<Quillmark::GroupSetListEntry> setList;
    ThrowOnError(extension->ReadSetList(*groups, setList));

    // Collects the groups that survive: the kept id itself and, if it names a set, that set's
    // members.
    std::set<std::string> keptGroups{keptId};
    // Take set A with g1 and g2, and set B with g2 and g3. Keeping A deletes B and, further down,
    // g3. Keeping g2 leaves both sets, each holding only g2, and deletes g1 and g3.
    for (Quillmark::StoredGroupSet& set : sets) {
        if (set.id == keptId) {
            keptGroups.insert(set.memberIds.begin(), set.memberIds.end());
        } else if (std::ranges::count(set.memberIds, keptId) > 0) {
            set.memberIds = {keptId};
            ThrowOnError(extension->WriteSet(*groups, set));
        } else {
            // The set goes from the store and from the list of sets, so that the list written
            // after the loop names no deleted set.
            ThrowOnError(extension->DeleteSet(*groups, set.id));
            std::erase_if(setList, [&](const auto& entry) { return entry.id == set.id; });
        }
    }
    ThrowOnError(extension->WriteSetList(*groups, setList));
    for (const GroupType type : {GroupType::Combined, GroupType::Smart, GroupType::Plain}) {
        for (const std::string& id : groups->GetGroupIDs(type)) {
            if (!keptGroups.contains(id))
                ThrowOnError(groups->DeleteGroup(id));
        }
    }
}

void zip(IDatabase& database, const CPath& target, const CBasePtr<IProgress>& progress)
{
    // The archive is made from the files on disk, so pending changes have to be written to them
    // first.
    ThrowOnError(database.Flush());
    CZipWriter writer(progress);
    writer.AddFileOrFolder(database.GetDataFolder());
    // Save() answers false for a cancellation. It becomes a status here, so that it takes the same
    // way out as a cancellation inside the services.
    if (!writer.Save(target))
        throw StatusError(Status::Cancelled);
}

void zipCopy(IDatabase& database, const CompressionChoice& choice, const CPath& target,
             const CBasePtr<IProgress>& progress)
{
    // Declared first and so destroyed last: the folder must outlast the copy that is open in it.
    const CTemporaryFolder folder;
    const std::string path = (folder / L"Copy.qmk").utf8();
    // Null records are passed on for a copy of the whole library, the case when only the
    // attachments are left out or the library is read-only.
    ThrowOnError(GetDatabaseExtension()->CopyLibrary(
        database, path, {choice.records.get(), !choice.excludeAttachments}, progress.get()));

    CBasePtr<IDatabase> copy;
    ThrowOnError(GetDatabaseService()->OpenDatabase(path, {}, progress.get(), copy));
    // Closes the copy on every way out, also when removing groups or zipping throws, and before
    // the folder is deleted.
    const auto closeCopy = qScopeGuard([&] { std::ignore = copy->Close(); });
    // Comes before zipping, whose flush then writes the removals to the copy's files.
    if (!choice.groupId.empty())
        RemoveGroups(*copy, choice.groupId);
    zip(*copy, target, progress);
}

void ReportCompressionFailure(const IDatabase& database, const char* reason)
{
    // The message names the library by the last part of its path; the reason is UTF-8 and has to
    // be widened to join it.
    const std::wstring name = CPath(database.GetPath()).copy_unicode_item(CPath::item_name);
    PresentError(wLocalString("The compression of library %@ failed.  Operation discontinued.", name) +
                 L"\n\n" + Common::UTF8ToWide(reason));
}

} // namespace

// A writable library that goes in whole, with its attachments, is zipped straight from its own
// folder. A set groupId narrows the groups only on the way through the copy, so it has to come
// with records, as the dialog's choice does.
bool CreateCompressedLibrary(IDatabase& database, const CompressionChoice& choice, const CPath& target)
{
    try {
        // Also keeps idle work from changing the library, which would take the snapshot away.
        const CommandRouter::HoldBack busy;
        const auto progress = Quillmark::CreateProgressCallback();
        // A read-only library can't be given a snapshot.
        if (choice.records || choice.excludeAttachments || database.IsReadOnly())
            zipCopy(database, choice, target, progress);
        else
            zip(database, target, progress);
        return true;
    } catch (const StatusError& error) {
        // The user knows of their own cancellation, so it only gives false.
        if (error.status() != Status::Cancelled)
            ReportCompressionFailure(database, error.what());
    } catch (const std::exception& error) {
        ReportCompressionFailure(database, error.what());
    }
    return false;
}
