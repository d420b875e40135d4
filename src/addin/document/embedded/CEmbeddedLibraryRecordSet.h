#pragma once

#include "citation/IRecordSet.h"

#include <set>

class CEmbeddedLibraryDatabase;

// Some of a document's embedded records, in an order. The database has to outlive it.
class CEmbeddedLibraryRecordSet final : public CBaseObject<WT::IRecordSet> {
public:
    enum Column { Author, Year, Title, ReferenceType, Category };

    explicit CEmbeddedLibraryRecordSet(const CEmbeddedLibraryDatabase& database) : m_database(database) {}

    WT::RecordSetRow GetRow(int row) override;
    std::vector<WT::RecordSetRow> GetRange(int firstRow, int lastRow) override;
    int Find(int startRow, int column, std::wstring_view text) override;
    void Sort(int column, bool ascending) override;
    int GetCount() override { return static_cast<int>(m_ids.size()); }
    std::wstring GetDatabase(WT::RecordID id) override;
    WT::Citation GetCitation(WT::RecordID id) override;
    // With the labels of the server's reference types.
    std::vector<CStyledString> GetPreview(WT::RecordID id) override;
    WT::Figure GetFigure(WT::RecordID) override { return {}; }

    const std::vector<WT::RecordID>& ids() const { return m_ids; }
    bool ContainsRecord(WT::RecordID id) const { return m_members.contains(id); }
    void AddRecord(WT::RecordID id);
    void RemoveRecord(WT::RecordID id);
    void AddRecordSet(const CEmbeddedLibraryRecordSet& other);

    // Those of its records that match all terms of the query.
    CBasePtr<CEmbeddedLibraryRecordSet> Search(std::wstring_view query) const;

private:
    std::wstring sortKey(WT::RecordID id, int column) const;

    const CEmbeddedLibraryDatabase& m_database;
    std::vector<WT::RecordID> m_ids;
    std::set<WT::RecordID> m_members;
};
