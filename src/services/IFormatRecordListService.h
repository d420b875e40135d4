#pragma once

#include "services/IBase.h"
#include "services/IFormatServiceCallback.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/Status.h"

#include <span>
#include <string_view>
#include <vector>

namespace OVServices {

// Told where each of many lists begins, before its entries.
class IFormatListsCallback : public IFormatServiceCallback {
public:
    virtual void OnBeginList(int index) = 0;
};

// Formats references as bibliography entries, for previews, copying, printing and export.
class IFormatRecordListService : public Orvane::IBase {
public:
    // `specXml` is <format_reflist><style>NAME or PATH</style></format_reflist>, with an optional
    // <progress-message> and <starting-refnum>. Each record gives one entry, in the style's order. NotFound
    // when the style can't be read. The ids are let go of once the records that are whole are known.
    virtual Status FormatRecordList(std::vector<RecordId> records, std::string_view specXml,
                                    IFormatServiceCallback& callback, IProgress* progress) = 0;

    struct ListToFormat {
        std::vector<RecordId> records;
        int startingNumber = 1;
    };
    // Each list as FormatRecordList gives it alone, with its own starting number in place of the spec's; the
    // style is read once and a record that several lists hold is loaded once.
    virtual Status FormatRecordLists(std::span<const ListToFormat> lists, std::string_view specXml,
                                     IFormatListsCallback& callback) = 0;
};

} // namespace OVServices
