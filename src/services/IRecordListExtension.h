#pragma once

#include "services/IBase.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace OVServices {

// What a list can do only by reading its records.
class IRecordListExtension : public Orvane::IBase {
public:
    // `sortXml` is SortSpec::GetXML. Records that compare equal keep their order.
    virtual Status Sort(const IRecordList& records, std::string_view sortXml, IProgress* progress,
                        CBasePtr<IRecordList>& sorted) = 0;
    // The row that typing `prefix` selects in a list that is sorted by `sortXml`.
    virtual Status FindRow(const IRecordList& sorted, std::string_view sortXml, std::string_view prefix,
                           int& row) = 0;
    // The records as one temporary citation, delimiters included: "{Smith, 2001 #1; Li, 1999 #7}".
    virtual Status GetTemporaryCitations(const IRecordList& records, std::string& text) = 0;
};

} // namespace OVServices
