/*
 * Gives access to one library's sync items through an interface whose methods hand their results
 * back in reference parameters and report success or failure in a Status.
 */
#pragma once

#include "engine/store/Library.h"
#include "services/IDatabaseSync.h"

namespace Engine {

// A library's sync items, for those outside the engine.
class DatabaseSync final : public CBaseObject<Quillmark::IDatabaseSync> {
public:
    explicit DatabaseSync(Library& library) : m_library(&library) {}

    Status GetItems(SyncItemsStatus status, unsigned kinds, CBasePtr<ISyncItemCursor>& items) override;
    Status GetItemByGuid(const std::string& guid, CBasePtr<ISyncItem>& item) override;
    Status CountConflicts(long& count) override;
    Status GetItemByID(SyncItemType kind, int record, const std::string& id,
                       CBasePtr<ISyncItem>& item) override;
    void SetChangeCountMode(bool all) override { m_countAll = all; }
    void SetBatchMode(bool on) override;
    Status PurgeSyncState() override;
    Status FetchMissingFilesAgain() override;

private:
    CBasePtr<Library> m_library;
    // Kept in this object, not written to the library: true until SetChangeCountMode says
    // otherwise, so a new object starts from true again.
    bool m_countAll = true;
};

} // namespace Engine
