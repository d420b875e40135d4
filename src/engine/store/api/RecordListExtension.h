/*
 * Declares service operations on records the caller names by id or holds as a list: reading fields
 * as rows, sorting, finding a row, finding duplicates, and writing temporary citations. Results
 * come back through reference parameters, and the returned Status tells how the call went. FindRow
 * belongs after Sort, since it takes a list already in order along with the sortXml for that
 * order.
 */
#pragma once

#include "services/IRecordListExtension.h"

namespace Engine {

// What the user has follow the marker in a temporary citation: the record number, or another field.
Field CitationKeyField();

// Service 105.
class RecordListExtension final : public CBaseObject<OVServices::IRecordListExtension> {
public:
    Status GetRows(std::span<const RecordId> ids, std::span<const Field> fields,
                   std::vector<OVServices::RecordRow>& rows) override;
    Status Sort(const OVServices::IRecordList& records, std::string_view sortXml,
                OVServices::IProgress* progress, CBasePtr<OVServices::IRecordList>& sorted) override;
    Status FindRow(const OVServices::IRecordList& sorted, std::string_view sortXml, std::string_view prefix,
                   int& row) override;
    // Fills two lists in one call, so a caller has to provide both even when it wants one.
    Status FindDuplicates(const OVServices::IRecordList& records, std::string_view sortXml,
                          bool ignoreSpacingAndPunctuation, OVServices::IProgress* progress,
                          CBasePtr<OVServices::IRecordList>& sets,
                          CBasePtr<OVServices::IRecordList>& duplicates) override;
    Status GetFieldUse(const OVServices::IRecordList& records, std::span<const Field> fields,
                       FieldUse& use) override;
    Status GetTemporaryCitations(const OVServices::IRecordList& records, std::string& text) override;
};

} // namespace Engine
