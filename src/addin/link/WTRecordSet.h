#pragma once

#include "addin/link/CAEDispatchDriver.h"

// The result of a search in the desktop application, which keeps it until this is released.
class WTRecordSet final : public CBaseObject<WT::IRecordSet> {
public:
    explicit WTRecordSet(CAEDispatchDriver driver) : m_driver(std::move(driver)) {}
    ~WTRecordSet() override;

    WT::RecordSetRow GetRow(int row) override;
    std::vector<WT::RecordSetRow> GetRange(int firstRow, int lastRow) override;
    int Find(int startRow, int column, std::wstring_view text) override;
    void Sort(int column, bool ascending) override;
    int GetCount() override;
    std::wstring GetDatabase(WT::RecordID id) override;
    WT::Citation GetCitation(WT::RecordID id) override;
    std::vector<CStyledString> GetPreview(WT::RecordID id) override;
    WT::Figure GetFigure(WT::RecordID id) override;

private:
    CAEDispatchDriver m_driver;
    std::optional<int> m_count; // A table asks for it all the time, and it never changes.
};
