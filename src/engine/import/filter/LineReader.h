#pragma once

#include "engine/import/filter/TextDecoder.h"

namespace Engine {

// The lines of a text as UTF-8, whatever they end in. A byte-order mark overrules the translation, and
// control characters other than the tab and MARC's subfield mark become spaces.
class LineReader {
public:
    // Also of a whole record; one with thousands of authors and their addresses has a few megabytes.
    static constexpr std::size_t kMaxLength = 32 << 20;

    // The bytes must outlive it.
    LineReader(std::string_view bytes, std::string_view translation);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Valid until the next call. Throws a TranslationError for a line beyond kMaxLength.
    std::optional<std::string_view> next();
    std::size_t bytesRead() const;
    // Throws that same error about the present line.
    [[noreturn]] void failAsTooLong() const;

private:
    TextDecoder m_decoder;
    std::size_t m_byteCount;
    std::string m_converted; // All of a text in UTF-16.
    std::string_view m_text;
    std::size_t m_position = 0;
    std::size_t m_lineNumber = 0;
    std::string m_cleaned;
};

} // namespace Engine
