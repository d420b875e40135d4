#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace Quillmark {

// Records as bytes for the clipboard. The bytes outlive the records: the files of the last two scraps are
// kept in the user's cache, so nobody need spare what is on the clipboard. Bytes that come
// back are checked, since any program can have put them there.
class IDatabaseScrap : public Orvane::IBase {
public:
    virtual Status WriteRecords(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                                std::string& bytes) = 0;
    virtual Status ReadRecords(std::string_view bytes, OVServices::IDatabase& into,
                               OVServices::IProgress* progress, CBasePtr<OVServices::IRecordList>& added) = 0;
};

} // namespace Quillmark
