/*
 * Turns XML, a stored record's id or a library into a parsed record, and passes batches of record
 * numbers on to a library's reader. Each body runs inside Guard, which yields the Status that the
 * method returns.
 */
#include "engine/store/api/RecordParser.h"

#include "engine/core/Guard.h"
#include "engine/store/api/ParsedRecord.h"
#include "engine/store/records/RecordsAside.h"
#include "foundation/record/RecordXml.h"

using Quillmark::IParsedRecord;

namespace Engine {

Status RecordParser::Parse(std::string_view xml, CBasePtr<IParsedRecord>& record)
{
    return Guard([&] {
        QMRecord value;
        // Checked before `record` is assigned, so XML that can't be loaded leaves the caller's
        // pointer as it was.
        Require(LoadXML(xml, value), Status::ConversionError);
        record = CreateInstance<ParsedRecord>(value);
    });
}

Status RecordParser::GetRecord(const RecordId& id, CBasePtr<IParsedRecord>& record)
{
    return Guard([&] { record = CreateInstance<ParsedRecord>(Library::Holding(id), id); });
}

Status RecordParser::CreateRecord(OVServices::IDatabase& database, CBasePtr<IParsedRecord>& record)
{
    return Guard([&] {
        Require(!database.IsTrash(), Status::NotImplemented);
        // Same construction as in GetRecord, but with a default id, as no stored record is named.
        record = CreateInstance<ParsedRecord>(Library::Of(database), RecordId());
    });
}

Status RecordParser::GetRecordsAside(OVServices::IDatabase& library, std::vector<int> numbers,
                                     Quillmark::RecordsRead read)
{
    return Guard([&] {
        Require(!library.IsTrash(), Status::NotImplemented);
        Library::Of(library).readsAside().read(std::move(numbers), std::move(read));
    });
}

} // namespace Engine
