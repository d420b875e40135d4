#include "engine/import/filter/FilterInterpreter.h"

#include "engine/import/filter/LineReader.h"
#include "engine/import/filter/Marc.h"
#include "engine/import/filter/RecordBuilder.h"
#include "engine/import/filter/RecordSplitter.h"
#include "foundation/record/RecordXml.h"

namespace Engine {

FilterInterpreter::FilterInterpreter(const Quillmark::IFilter& filter, std::string_view translation)
    : m_rules(filter), m_translation(translation)
{
}

void FilterInterpreter::read(std::string_view bytes, const RecordReceiver& receiver) const
{
    std::size_t bytesRead = 0;
    RecordBuilder builder(m_rules);
    RecordSplitter splitter(m_rules, [&](std::span<const TaggedLine> lines) {
        if (auto record = builder.build(lines))
            receiver(std::move(*record), bytesRead);
    });

    if (m_rules.isMarc() && Marc::IsExchangeFormat(bytes)) {
        TextDecoder decoder(m_translation);
        for (std::string_view rest = bytes; !rest.empty(); splitter.endRecord()) {
            for (const std::string& line : Marc::TakeRecord(rest, m_rules.marcStartColumn, decoder))
                splitter.addMarcField(line);
            bytesRead = bytes.size() - rest.size();
        }
        return;
    }

    LineReader lines(bytes, m_translation);
    while (const auto line = lines.next()) {
        bytesRead = lines.bytesRead();
        splitter.addLine(*line);
        if (splitter.recordSize() > LineReader::kMaxLength)
            lines.failAsTooLong();
    }
    splitter.endRecord();
}

std::string FilterInterpreter::toRecordXml(std::string_view bytes) const
{
    std::string records;
    read(bytes, [&](RecordDraft&& record, std::size_t) { AppendRecordXml(records, record.toRecord()); });
    if (records.empty())
        return {};
    using namespace RecordXml;
    return std::string(kDeclaration).append(kExportOpening).append(records).append(kExportClosing);
}

} // namespace Engine
