#pragma once

#include "engine/import/filter/ByteStream.h"
#include "engine/import/filter/TextDecoder.h"

namespace Engine {

// The lines of a text as UTF-8, whatever they end in. A byte-order mark overrules the translation, and
// control characters other than the tab and MARC's subfield mark become spaces. It holds no more of the text
// than the line that it is reading.
class LineReader {
public:
    // Also of a whole record; one with thousands of authors and their addresses has a few megabytes.
    static constexpr std::size_t kMaxLength = 32 << 20;

    // The bytes must outlive it.
    LineReader(std::string_view bytes, std::string_view translation);
    // Reads from where the stream is; it must outlive the reader.
    LineReader(ByteStream& bytes, std::string_view translation);
    // Of a piece of a text that begins at a line, after so many lines, in the translation that the start of
    // the text settled (TranslationOfText): it reads no byte-order mark.
    LineReader(std::string_view piece, std::string_view translation, std::size_t linesBefore);
    // The same, of the rest of a stream from where it is.
    LineReader(ByteStream& rest, std::string_view translation, std::size_t linesBefore);
    // The translation in which the text that begins so is read, byte-order marks included; none for one
    // that a mark has turned into UTF-8 from another encoding, as UTF-16, as the reader reads it.
    static std::optional<std::string> TranslationOfText(std::string_view start, std::string_view translation);
    // Enough of the start of a text for any byte-order mark.
    static constexpr std::size_t kLongestMark = 4;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // Valid until the next call. Throws a TranslationError for a line beyond kMaxLength.
    std::optional<std::string_view> next();
    std::size_t bytesRead() const;
    // Throws that same error about the present line.
    [[noreturn]] void failAsTooLong() const;

private:
    void readMark();

    std::unique_ptr<ByteStream> m_ownBytes;
    ByteStream& m_bytes;
    TextDecoder m_decoder;
    std::size_t m_lineNumber = 0;
    std::string m_cleaned;
};

} // namespace Engine
