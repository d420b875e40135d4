#pragma once

#include "engine/import/Translation.h"
#include "engine/import/filter/FilterRules.h"

namespace Engine {
class ByteStream;
}

namespace Engine {

// Reads references from tagged text or MARC records as an import filter, or the filter part of a connection,
// says. Keep one for many texts; it doesn't see later changes to the filter.
class FilterInterpreter {
public:
    // The translation is one of TextDecoder's.
    FilterInterpreter(const Quillmark::IFilter& filter, std::string_view translation);

    // Throws a TranslationError for a record that is absurdly large.
    void read(std::string_view bytes, const RecordReceiver& receiver) const;
    // Holds a record at a time, however long the text.
    void read(ByteStream& bytes, const RecordReceiver& receiver) const;
    // The first half of reading: each record's tagged lines, which the receiver may take, in the text's
    // order, with how much of the text has been read. A RecordBuilder of the rules makes the records of them,
    // on any thread.
    using LinesReceiver = std::function<void(std::vector<TaggedLine>& lines, std::size_t bytesRead)>;
    void split(ByteStream& bytes, const LinesReceiver& receiver) const;
    const FilterRules& rules() const { return m_rules; }
    const std::string& translation() const { return m_translation; }
    // The records as an export document; empty when the text has none.
    std::string toRecordXml(std::string_view bytes) const;

private:
    FilterRules m_rules;
    std::string m_translation;
};

} // namespace Engine
