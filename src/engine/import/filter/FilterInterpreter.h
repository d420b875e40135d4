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
    // The records as an export document; empty when the text has none.
    std::string toRecordXml(std::string_view bytes) const;

private:
    FilterRules m_rules;
    std::string m_translation;
};

} // namespace Engine
