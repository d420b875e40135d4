/*
 * Declares the core service through which callers reach libraries and make record lists. It keeps
 * no state of its own: the open libraries are held by Library, so separate instances give the same
 * answers. Methods without a Status give their result directly and have no way to report a
 * failure.
 */
#pragma once

#include "services/IDatabaseService.h"

namespace Engine {

// Core service 0.
class DatabaseService final : public CBaseObject<OVServices::IDatabaseService> {
public:
    Status CreateDatabase(std::string_view path, CBasePtr<OVServices::IDatabase>& database) override;
    Status OpenDatabase(std::string_view path, OpenOptions options, OVServices::IProgress* progress,
                        CBasePtr<OVServices::IDatabase>& database) override;
    void AwaitClosing() const override;
    std::vector<CBasePtr<OVServices::IDatabase>> GetOpenDatabases() const override;
    Status GetDatabase(const RecordId& id, CBasePtr<OVServices::IDatabase>& database) const override;
    std::string GetDataFolder(std::string_view libraryPath) const override;
    CBasePtr<OVServices::IRecordList> CreateRecordList(std::span<const RecordId> ids) const override;
    CBasePtr<OVServices::IRecordList> TakeRecordList(std::vector<RecordId> ids) const override;
};

} // namespace Engine
