/*
 * Reads arbitrary bytes as a tab-delimited table and gathers each record as XML. Wrapped in the
 * opening and closing of an export, the records must read back; refused or empty input ends the
 * run early.
 */
#include "engine/import/formats/TabDelimited.h"
#include "foundation/record/RecordXml.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void ImportTable(std::string_view bytes)
{
    std::string records;
    try {
        Engine::TabDelimited::Read(bytes, "", [&](Engine::RecordDraft&& record, std::size_t) {
            AppendRecordXml(records, record.toRecord());
        });
    } catch (const Engine::TranslationError&) {
        return;
    }
    if (records.empty())
        return;
    using namespace RecordXml;
    Check(ReadsBack(std::string(kDeclaration).append(kExportOpening).append(records).append(kExportClosing)),
          "the records read can't be exported");
}

} // namespace Fuzz
