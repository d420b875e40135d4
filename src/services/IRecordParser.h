#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IParsedRecord.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <string_view>

namespace Quillmark {

// Makes parsed records. gateway/ turns them into QMRecord values and back.
class IRecordParser : public Orvane::IBase {
public:
    // A record of no library, from record XML.
    virtual Status Parse(std::string_view xml, CBasePtr<IParsedRecord>& record) = 0;
    virtual Status GetRecord(const RecordId& id, CBasePtr<IParsedRecord>& record) = 0;
    virtual Status CreateRecord(OVServices::IDatabase& database, CBasePtr<IParsedRecord>& record) = 0;
};

} // namespace Quillmark
