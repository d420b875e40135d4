#pragma once

#include "services/IDatabase.h"

// Finds the reference of a library that a PDF belongs to, by the PDF's DOIs.
class CDoiSearchHelper {
public:
    CDoiSearchHelper(OVServices::IDatabase& library, std::span<const std::string> pdfDois);

    // The first that can take another attachment; empty when there is none, or the search fails.
    RecordId GetMatchingRecord() const;

private:
    CBasePtr<OVServices::IRecordList> DoFulltextDoiSearch() const;
    bool RecordMatchesDoi(std::string_view doiField) const;
    bool RecordCanAcceptRelativeAttachment(std::string_view attachmentsField) const;

    OVServices::IDatabase& m_library;
    std::vector<std::wstring> m_dois;
};
