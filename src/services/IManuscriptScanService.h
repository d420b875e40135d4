#pragma once

#include "services/IManuscriptServiceCallback.h"
#include "services/IScannedPaper.h"

namespace Quillmark {

// Formats manuscripts that hold temporary citations, without a word processor.
class IManuscriptScanService : public Orvane::IBase {
public:
    virtual CBasePtr<IScannedPaper> CreateScannedPaper() = 0;
    // For plain text. The callback gets each formatted citation, then the formatted text as one record, then
    // the entries of the bibliography.
    virtual Status FormatManuscript(std::string_view text, std::string_view styleName,
                                    OVServices::IManuscriptServiceCallback& callback) = 0;
};

} // namespace Quillmark
