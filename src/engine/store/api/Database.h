/*
 * Presents a library proper and its Trash as two IDatabase objects over one Library. An object
 * holds nothing but a reference to the library and its place, so what one of them changes the
 * other sees at once, and the place decides which records a call works on.
 */
#pragma once

#include "engine/store/Library.h"
#include "services/IDatabase.h"

namespace Engine {

// One place of a library: the library proper or its Trash. The library owns both and they share its count, so
// each is always the same object.
class Database final : public OVServices::IDatabase {
public:
    // Takes no counted reference: the library owns this object, and a count held in return would
    // keep both alive for ever.
    Database(Library& library, Place place) : m_library(library), m_place(place) {}
    Library& library() const { return m_library; }

    // The count is the library's, so a pointer to either place keeps the whole library, and with
    // it the other place, alive.
    std::int64_t AddRef() override { return m_library.AddRef(); }
    std::int64_t Release() override { return m_library.Release(); }

    OVServices::DatabaseKey GetKey() const override;
    std::string GetLibraryID() const override;
    std::string GetPath() const override;
    std::string GetDataFolder() const override;
    bool IsReadOnly() const override;
    bool IsTrash() const override;
    bool IsBusy() const override;
    std::int64_t GetChangeCount() const override;
    int GetRecordCount() const override;
    Status GetAllRecords(CBasePtr<OVServices::IRecordList>& records) override;
    Status GetDamagedRecords(CBasePtr<OVServices::IRecordList>& records) override;
    Status GetRecordID(int number, RecordId& id) override;
    Status Search(std::string_view queryXml, const OVServices::IRecordList* scope,
                  OVServices::IProgress* progress, CBasePtr<OVServices::IRecordList>& found) override;
    Status ImportRecords(std::string_view recordsXml, OVServices::IProgress* progress,
                         CBasePtr<OVServices::IRecordList>& imported) override;
    Status CopyRecords(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                       CBasePtr<OVServices::IRecordList>& copies) override;
    Status DeleteRecords(const OVServices::IRecordList& records, OVServices::IProgress* progress) override;
    Status GetSecondaryDatabase(CBasePtr<OVServices::IDatabase>& trash) override;
    Status MoveToTrash(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                       CBasePtr<OVServices::IRecordList>& trashed) override;
    Status RestoreFromTrash(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                            CBasePtr<OVServices::IRecordList>& restored) override;
    Status GetGroups(CBasePtr<OVServices::IGroups>& groups) override;
    void AddNotifyCallback(CBasePtr<OVServices::IDatabaseNotifyCallback> callback) override;
    Status Flush() override;
    Status SetSyncDeferred(bool deferred) override;
    Status SyncCommitted() override;
    Status Close() override;
    Status CloseAside() override;

private:
    // Both MoveToTrash and RestoreFromTrash end here; the place that the records leave is the
    // opposite of the one given.
    Status move(const OVServices::IRecordList& records, Place to, OVServices::IProgress* progress,
                CBasePtr<OVServices::IRecordList>& moved);

    Library& m_library;
    // Stays the same for the object's life; it is the records that change places.
    Place m_place;
};

} // namespace Engine
