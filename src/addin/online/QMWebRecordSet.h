#pragma once

#include "citation/IRecordSet.h"

// Where a record of an online search comes from.
enum class QMWebDatabaseID { Online = 0, Embedded = 1 };

struct QMWebRecord {
    QMWebRecord(std::string xml, QMWebDatabaseID database);

    // The record number and the library, which two copies of one record share.
    bool IsDuplicate(const QMWebRecord& other) const;
    bool hasForeignKeys() const;

    QMWebDatabaseID database;
    std::wstring author, year, title, recordNumber, referenceTypeName;
    std::string library; // Of its keys; empty for a record of none.
    int referenceType = 0;
    std::string xml;
    std::wstring sortKey;
};

// The records of one online search, with the document's own that match it.
class QMWebRecordSet {
public:
    enum Column { Author = 0, Year = 1, Title = 2, Identity = 4 };

    void AppendRecord(std::string xml, QMWebDatabaseID database);
    const QMWebRecord& GetRecord(int index) const { return m_records[index]; }
    WT::RecordSetRow GetRow(int index) const;
    int GetCount() const { return static_cast<int>(m_records.size()); }
    void Sort(int column, bool ascending);
    // The first record from where the text would be in the current order.
    int Find(int column, std::wstring_view text) const;
    // Drops the document's copies of records that the search found; leaves the set in order of identity.
    void EliminateDuplicates();

private:
    bool before(const std::wstring& a, const std::wstring& b) const;

    std::vector<QMWebRecord> m_records;
    int m_column = 0;
    bool m_ascending = true;
};

// Copies of the document's records that match the query, beside those of the service.
class CQMWebRecordSet final : public CBaseObject<WT::IRecordSet> {
public:
    QMWebRecordSet& records() { return m_set; }

    WT::RecordSetRow GetRow(int row) override { return m_set.GetRow(row); }
    std::vector<WT::RecordSetRow> GetRange(int firstRow, int lastRow) override;
    int Find(int, int column, std::wstring_view text) override { return m_set.Find(column, text); }
    void Sort(int column, bool ascending) override { m_set.Sort(column, ascending); }
    int GetCount() override { return m_set.GetCount(); }
    std::wstring GetDatabase(WT::RecordID id) override;
    WT::Citation GetCitation(WT::RecordID id) override;
    std::vector<CStyledString> GetPreview(WT::RecordID id) override;
    WT::Figure GetFigure(WT::RecordID) override { return {}; }

private:
    QMWebRecordSet m_set;
};

// The pretty-printing between tags of record XML, which the document has no use for, is dropped.
std::string FilterXMLFormatting(std::string_view text);
std::wstring FilterXMLFormatting(std::wstring_view text);

// Labels and values by turns, from a record's XML.
std::vector<CStyledString> RecordPreviewOf(std::string_view recordXml);
