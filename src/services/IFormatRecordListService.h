#pragma once

#include "services/IBase.h"
#include "services/IFormatServiceCallback.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/Status.h"

#include <string_view>

namespace OVServices {

// Formats references as bibliography entries, for previews, copying, printing and export.
class IFormatRecordListService : public Orvane::IBase {
public:
    // `specXml` is <format_reflist><style>NAME or PATH</style></format_reflist>, with an optional
    // <progress-message> and <starting-refnum>. Each record gives one entry, in the style's order. NotFound
    // when the style can't be read.
    virtual Status FormatRecordList(const IRecordList& records, std::string_view specXml,
                                    IFormatServiceCallback& callback, IProgress* progress) = 0;
};

} // namespace OVServices
