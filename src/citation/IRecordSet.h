#pragma once

#include "citation/Citation.h"
#include "citation/Figure.h"
#include "services/IBase.h"

#include <compare>

namespace WT {

// Names a record within one record set, whatever the order of the rows.
struct RecordID {
    std::uint32_t number = 0;

    auto operator<=>(const RecordID&) const = default;
};

// Author, year and title, then two texts that depend on where the records come from.
struct RecordSetRow {
    RecordID Id;
    std::wstring Column1, Column2, Column3, Column4, Column5;

    bool operator==(const RecordSetRow&) const = default;
};

// The records that a search found. Rows and columns count from 0. Whatever fails throws.
class IRecordSet : public Orvane::IBase {
public:
    virtual RecordSetRow GetRow(int row) = 0;
    // Both rows included, as far as the set has them.
    virtual std::vector<RecordSetRow> GetRange(int firstRow, int lastRow) = 0;
    // The first row from `startRow` on whose text in the column begins with `text`; -1 for none.
    virtual int Find(int startRow, int column, std::wstring_view text) = 0;
    virtual void Sort(int column, bool ascending) = 0;
    virtual int GetCount() = 0;

    // The name of the record's library.
    virtual std::wstring GetDatabase(RecordID id) = 0;
    virtual Citation GetCitation(RecordID id) = 0;
    // Labels and values by turns.
    virtual std::vector<CStyledString> GetPreview(RecordID id) = 0;
    virtual Figure GetFigure(RecordID id) = 0;
};

} // namespace WT
