/*
 * Turns a text into records in two steps: split cuts it into the tagged lines of one record at a
 * time, and read passes these to a RecordBuilder. MARC exchange records are cut at their end
 * marks, other text is read line by line, and both go through the same RecordSplitter.
 */
#include "engine/import/filter/FilterInterpreter.h"

#include "engine/import/filter/ByteStream.h"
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
    ByteStream stream(bytes);
    read(stream, receiver);
}

void FilterInterpreter::read(ByteStream& bytes, const RecordReceiver& receiver) const
{
    RecordBuilder builder(m_rules);
    split(bytes, [&](std::vector<TaggedLine>& lines, std::size_t bytesRead) {
        // Lines that make no record are passed over, so the receiver may be called less often than
        // split calls back.
        if (auto record = builder.build(lines))
            receiver(std::move(*record), bytesRead);
    });
}

void FilterInterpreter::split(ByteStream& bytes, const LinesReceiver& receiver) const
{
    std::size_t bytesRead = 0;
    // The lambda refers to bytesRead, so the loops below must update it before the call that
    // completes a record.
    RecordSplitter splitter(m_rules, [&](std::vector<TaggedLine>& lines) { receiver(lines, bytesRead); });

    // Looking at the start takes nothing, so the LineReader below still begins at the first byte.
    bytes.readAtLeast(Marc::kLeaderLength + 1);
    if (m_rules.isMarc() && Marc::IsExchangeFormat(bytes.pending())) {
        TextDecoder decoder(m_translation);
        for (; !bytes.pending().empty() || bytes.readMore(); splitter.endRecord()) {
            // A record runs to its end mark. A damaged one without it runs to the next, or to the end.
            std::size_t end = bytes.find(Marc::kRecordEnd, LineReader::kMaxLength);
            if (end == std::string_view::npos && bytes.pending().size() > LineReader::kMaxLength) {
                // A record beyond the limit is dropped, not thrown on. Each round discards what
                // find has searched without success, so memory stays bounded, and reading resumes
                // behind the next end mark.
                for (; end == std::string_view::npos && !bytes.pending().empty();
                     end = bytes.find(Marc::kRecordEnd, LineReader::kMaxLength))
                    bytes.take(bytes.pending().size());
                bytes.take(end == std::string_view::npos ? 0 : end + 1);
                continue;
            }
            std::string_view record =
                bytes.pending().substr(0, end == std::string_view::npos ? end : end + 1);
            const std::size_t size = record.size();
            for (const std::string& line : Marc::TakeRecord(record, m_rules.marcStartColumn, decoder))
                splitter.addMarcField(line);
            bytes.take(size);
            bytesRead = bytes.bytesTaken();
        }
        return;
    }

    LineReader lines(bytes, m_translation);
    while (const auto line = lines.next()) {
        bytesRead = lines.bytesRead();
        splitter.addLine(*line);
        // Without this limit, a text in which no record boundary is ever found would be collected
        // whole in memory.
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
