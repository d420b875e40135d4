/*
 * Shared helpers that let store tests build a library, query it and watch its notifications in
 * single expressions. The wrappers around calls that return a Status turn a failure into an
 * exception through ThrowOnError and hand back the out parameter as an owning pointer, so that
 * results can be chained. StatusOfOpening is the exception: it returns the status for tests that
 * expect an opening to be refused. Listener keeps what it is told as text until a test takes it.
 */
#pragma once

#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IRecordListExtension.h"
#include "support/engine/ScriptedProgress.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

using namespace OVServices;
using namespace Quillmark;
using testing::ElementsAre;
using testing::IsEmpty;

// A mismatch returns from the enclosing function, so this fits only functions that return void.
// The helpers below that return a value use ThrowOnError instead.
#define ASSERT_OK(status) ASSERT_EQ(status, Status::Ok)

using Numbers = std::vector<int>;

// Keeps the order of the ids and any duplicates, so ElementsAre on the result checks order as well
// as membership.
inline Numbers NumbersOf(std::span<const RecordId> ids)
{
    Numbers numbers;
    std::ranges::transform(ids, std::back_inserter(numbers), &RecordId::number);
    return numbers;
}

inline Numbers NumbersOf(const IRecordList& records)
{
    return NumbersOf(records.GetRecordIDs());
}

// Titled "Record 1", "Record 2"..., each with notes of the given length.
inline CBasePtr<IRecordList> AddNumbered(TestLibrary& library, int count, std::size_t notesLength = 0)
{
    std::vector<QMRecord> records;
    for (int i = 1; i <= count; ++i) {
        // With the default length of 0 the record is still given a Notes field, with empty text.
        records.push_back(MakeRecord({{Field::Title, L"Record " + std::to_wstring(i)},
                                      {Field::Notes, std::wstring(notesLength, L'n')}}));
    }
    return library.addAll(records);
}

inline CBasePtr<IRecordList> Trash(const TestLibrary& library, const std::vector<RecordId>& ids)
{
    CBasePtr<IRecordList> trashed;
    ThrowOnError(library->MoveToTrash(*ListOf(ids), nullptr, trashed));
    return trashed;
}

inline CBasePtr<IGroups> GroupsOf(IDatabase& database)
{
    CBasePtr<IGroups> groups;
    ThrowOnError(database.GetGroups(groups));
    return groups;
}

inline CBasePtr<IGroup> NewGroup(IDatabase& database, const char* name, GroupType type = GroupType::Plain,
                                 const std::vector<RecordId>& members = {})
{
    CBasePtr<IGroup> group;
    // The list made by ListOf lives until the end of this full expression, so the raw pointer
    // stays valid throughout the call. No members means an empty list, not a null one.
    ThrowOnError(GroupsOf(database)->CreateGroup(name, type, ListOf(members).get(), group));
    return group;
}

inline CBasePtr<IGroup> GroupOf(IDatabase& database, const std::string& id)
{
    CBasePtr<IGroup> group;
    ThrowOnError(GroupsOf(database)->GetGroup(id, group));
    return group;
}

inline CBasePtr<IDatabase> Open(const CPath& path, IDatabaseService::OpenOptions options = {})
{
    CBasePtr<IDatabase> database;
    ThrowOnError(GetDatabaseService()->OpenDatabase(path.utf8(), options, nullptr, database));
    return database;
}

// The local pointer lets go of the database on return, so the caller gets only the status and
// holds nothing open through it.
inline Status StatusOfOpening(const CPath& path, IDatabaseService::OpenOptions options = {})
{
    CBasePtr<IDatabase> database;
    return GetDatabaseService()->OpenDatabase(path.utf8(), options, nullptr, database);
}

inline CBasePtr<IRecordList> AllOf(IDatabase& database)
{
    CBasePtr<IRecordList> records;
    ThrowOnError(database.GetAllRecords(records));
    return records;
}

inline CBasePtr<IPdfCollection> FilesOf(IDatabase& database)
{
    CBasePtr<IPdfCollection> files;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(database, files));
    return files;
}

// The file behind a record's first link.
inline CPath AttachmentOf(const RecordId& id)
{
    CBasePtr<IDatabase> database;
    // The id alone leads to its database, so callers needn't pass one.
    ThrowOnError(GetDatabaseService()->GetDatabase(id, database));
    return FilesOf(*database)->GetLinks(TextOf(id, Field::FileAttachments)).at(0).path;
}

// Writes down each notification as a line.
class Listener : public CBaseObject<IDatabaseNotifyCallback> {
public:
    // Empties the list as it returns it, so a second call right after the first gives nothing, and
    // each call shows only what came since the last.
    std::vector<std::string> take() { return std::exchange(m_heard, {}); }

    void OnRecordsChanged(const RecordChanges& changes) override
    {
        // Only the counts are kept, not the ids: three damaged records and no other change give
        // "+0 ~0 -0 damaged 3".
        QString heard = QString("+%1 ~%2 -%3")
                            .arg(changes.created.size())
                            .arg(changes.changed.size())
                            .arg(changes.deleted.size());
        // Left out when nothing is damaged, so ordinary changes read as just "+1 ~0 -0".
        if (!changes.damaged.empty())
            heard += QString(" damaged %1").arg(changes.damaged.size());
        m_heard.push_back(heard.toStdString());
    }
    // The argument is dropped, so a test can't tell from the line which group it was.
    void OnGroupChanged(std::string_view) override { m_heard.push_back("group changed"); }
    void OnGroupDeleted(std::string_view) override { m_heard.push_back("group deleted"); }
    void OnGroupSetsChanged() override { m_heard.push_back("group sets changed"); }
    void OnDatabaseClosed() override { m_heard.push_back("closed"); }

private:
    // In order of arrival. No lock guards it, so notifications and take() must not overlap on
    // different threads.
    std::vector<std::string> m_heard;
};
