#pragma once

#include "services/IBase.h"
#include "services/IFormatServiceCallback.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace OVServices {

// Output styles, and formatting that needs no library.
class IFormatService : public Orvane::IBase {
public:
    // In alphabetical order.
    virtual Status GetOutputStyles(std::vector<std::string>& names) = 0;
    // Formats the references that the request itself holds. It is IFormatRecordListService's specification
    // with record XML inside:
    // <format_reflist><style>...</style><records><record>...</records></format_reflist>.
    // With <citations><citation place="note"><cite pages="12">2</cite>...</citation>...</citations> (a cite
    // names a record by its place among them, from 1; without place, the citation stands in the text) each
    // citation is handed over first, as one record, and the list holds the works they cite.
    // <journals><journal abbr-1="..." abbr-2="..." abbr-3="...">full name</journal>...</journals> names the
    // forms of the request's journals.
    virtual Status FormatReferences(std::string_view requestXml, IFormatServiceCallback& callback) = 0;
};

} // namespace OVServices
