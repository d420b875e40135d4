#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IParsedRecord.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <functional>
#include <string_view>
#include <vector>

namespace Quillmark {

// What GetRecordsAside read, on the main thread: the records that the library holds, and the numbers of those
// that it doesn't, in its Trash or gone. A failure of the reading leaves both empty.
using RecordsRead = std::function<void(Status status, std::vector<CBasePtr<IParsedRecord>> records,
                                       std::vector<int> missing)>;

// Makes parsed records. gateway/ turns them into QMRecord values and back.
class IRecordParser : public Orvane::IBase {
public:
    // A record of no library, from record XML.
    virtual Status Parse(std::string_view xml, CBasePtr<IParsedRecord>& record) = 0;
    virtual Status GetRecord(const RecordId& id, CBasePtr<IParsedRecord>& record) = 0;
    virtual Status CreateRecord(OVServices::IDatabase& database, CBasePtr<IParsedRecord>& record) = 0;
    // GetRecord for each of those records of a library, not its Trash, for a caller that mustn't wait for the
    // disk: they are read on a thread of the pool, through a connection of its own, and handed to `read` once
    // the main thread's events come to it, in the order of the calls. What a change under way writes is not
    // seen; a change committed after the call may be. A library that closes meanwhile reads what the pool
    // hasn't begun itself, and hands everything over before it has closed; asked for as it closes, nothing is
    // read and the call fails. A damaged record is in neither list.
    virtual Status GetRecordsAside(OVServices::IDatabase& library, std::vector<int> numbers,
                                   RecordsRead read) = 0;
};

} // namespace Quillmark
