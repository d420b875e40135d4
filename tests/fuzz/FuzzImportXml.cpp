/*
 * Reads arbitrary bytes as record XML and writes each record out again. Only when the whole input
 * was read without error must the new export read back.
 */
#include "foundation/record/RecordXml.h"
#include "foundation/record/RecordXmlReader.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void ImportXml(std::string_view bytes)
{
    std::string records;
    RecordXmlReader reader([&](QMRecord&& record) {
        AppendRecordXml(records, record);
        return true;
    });
    if (reader.read(bytes) != RecordXmlReader::Result::Ok || records.empty())
        return;
    using namespace RecordXml;
    Check(ReadsBack(std::string(kDeclaration).append(kExportOpening).append(records).append(kExportClosing)),
          "the records read can't be exported");
}

} // namespace Fuzz
