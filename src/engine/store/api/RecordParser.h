/*
 * Declares the service that makes parsed records from XML, from an id or for a database, and that
 * has records read by number with a callback.
 */
#pragma once

#include "services/IRecordParser.h"

namespace Engine {

// Service 100.
class RecordParser final : public CBaseObject<Quillmark::IRecordParser> {
public:
    Status Parse(std::string_view xml, CBasePtr<Quillmark::IParsedRecord>& record) override;
    Status GetRecord(const RecordId& id, CBasePtr<Quillmark::IParsedRecord>& record) override;
    Status CreateRecord(OVServices::IDatabase& database, CBasePtr<Quillmark::IParsedRecord>& record) override;
    // `numbers` and `read` come by value because they are moved on to the library's reader.
    Status GetRecordsAside(OVServices::IDatabase& library, std::vector<int> numbers,
                           Quillmark::RecordsRead read) override;
};

} // namespace Engine
