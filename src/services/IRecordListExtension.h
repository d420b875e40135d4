#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/ReferenceTypeID.h"
#include "services/Status.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace OVServices {

// What a table shows of one record.
struct RecordRow {
    bool exists = false; // False, and all texts empty, for a record that has gone.
    RefType type = RefType::None;
    std::int64_t added = 0; // Seconds since 1970.
    std::int64_t updated = 0;
    std::vector<std::string> texts; // As IParsedRecord::GetField, one for each field asked for.
};

// What may stand for the record number in a temporary citation; the preference is an index into this.
inline constexpr Field kCitationKeyFields[] = {Field::Label, Field::AccessionNumber};

// What a list can do only by reading its records.
class IRecordListExtension : public Orvane::IBase {
public:
    // One row for each id, at a few microseconds each.
    virtual Status GetRows(std::span<const RecordId> ids, std::span<const Field> fields,
                           std::vector<RecordRow>& rows) = 0;
    // `sortXml` is SortSpec::GetXML. Records that compare equal keep their order.
    virtual Status Sort(const IRecordList& records, std::string_view sortXml, IProgress* progress,
                        CBasePtr<IRecordList>& sorted) = 0;
    // The first row whose text in the first sort field begins with `prefix`; NotFound when none does.
    virtual Status FindRow(const IRecordList& sorted, std::string_view sortXml, std::string_view prefix,
                           int& row) = 0;
    // Compares the fields that `sortXml` names. In `sets` each record that has duplicates is followed by
    // them; `duplicates` holds those followers alone.
    virtual Status FindDuplicates(const IRecordList& records, std::string_view sortXml,
                                  bool ignoreSpacingAndPunctuation, IProgress* progress,
                                  CBasePtr<IRecordList>& sets, CBasePtr<IRecordList>& duplicates) = 0;
    // How many of the records have text in each field, and how many are of each type.
    struct FieldUse {
        std::vector<int> filled; // One for each field asked for.
        std::map<RefType, int> types;
    };
    virtual Status GetFieldUse(const IRecordList& records, std::span<const Field> fields, FieldUse& use) = 0;
    // The records as one temporary citation, delimiters included: "{Smith, 2001 #1; Li, 1999 #7}".
    virtual Status GetTemporaryCitations(const IRecordList& records, std::string& text) = 0;
};

} // namespace OVServices
