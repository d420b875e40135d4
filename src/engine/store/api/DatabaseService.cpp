/*
 * Opens, creates and lists libraries and makes record lists, by passing each call on to Library,
 * DataFolder or RecordList. Calls that can throw and have a Status to return run inside Guard,
 * which turns the exception into that Status.
 */
#include "engine/store/api/DatabaseService.h"

#include "engine/core/Guard.h"
#include "engine/store/Library.h"
#include "engine/store/records/RecordList.h"

using namespace OVServices;

namespace Engine {

Status DatabaseService::CreateDatabase(std::string_view path, CBasePtr<IDatabase>& database)
{
    return Guard([&] { database = &Library::Create(std::string(path))->database(); });
}

Status DatabaseService::OpenDatabase(std::string_view path, OpenOptions options, IProgress*,
                                     CBasePtr<IDatabase>& database)
{
    return Guard([&] { database = &Library::Open(std::string(path), options)->database(); });
}

void DatabaseService::AwaitClosing() const
{
    Library::AwaitClosing();
}

std::vector<CBasePtr<IDatabase>> DatabaseService::GetOpenDatabases() const
{
    std::vector<CBasePtr<IDatabase>> databases;
    for (const auto& library : Library::All())
        databases.emplace_back(&library->database());
    return databases;
}

Status DatabaseService::GetDatabase(const RecordId& id, CBasePtr<IDatabase>& database) const
{
    // An empty list serves here, since the id itself carries the key of its database.
    return RecordList().GetDatabase(id, database);
}

std::string DatabaseService::GetDataFolder(std::string_view libraryPath) const
{
    return DataFolder(std::string(libraryPath)).path().utf8();
}

CBasePtr<IRecordList> DatabaseService::CreateRecordList(std::span<const RecordId> ids) const
{
    auto list = CreateInstance<RecordList>();
    list->add(ids);
    return list;
}

CBasePtr<IRecordList> DatabaseService::TakeRecordList(std::vector<RecordId> ids) const
{
    // Moves the caller's vector into the list, where CreateRecordList copies from a span that the
    // caller keeps.
    return CreateInstance<RecordList>(std::move(ids));
}

} // namespace Engine
