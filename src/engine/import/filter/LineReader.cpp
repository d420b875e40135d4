#include "engine/import/filter/LineReader.h"

#include "engine/import/Translation.h"
#include "engine/import/filter/Marc.h"
#include "foundation/strings/LocalString.h"

#include <cstring>

namespace Engine {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < ' ';
}

bool isUnwanted(char c)
{
    return isControl(c) && c != '\t' && c != Marc::kSubfieldMark;
}

// The place of the first control character in `text` from `from`, or its size: past eight bytes at a time
// that have none, as nearly every byte of a text is.
std::size_t findControl(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    for (std::uint64_t word = 0; from + sizeof word <= text.size(); from += sizeof word) {
        std::memcpy(&word, text.data() + from, sizeof word);
        // A byte below 0x20 borrows into its high bit, which it hasn't set of its own.
        if ((word - kOnes * ' ') & ~word & kHighBits)
            break;
    }
    return std::find_if(text.begin() + from, text.end(), isControl) - text.begin();
}

std::optional<QStringConverter::Encoding> markOf(std::string_view start)
{
    start = start.substr(0, LineReader::kLongestMark);
    return QStringConverter::encodingForData(
        QByteArrayView(start.data(), static_cast<qsizetype>(start.size())));
}

} // namespace

LineReader::LineReader(std::string_view bytes, std::string_view translation)
    : m_ownBytes(std::make_unique<ByteStream>(bytes)), m_bytes(*m_ownBytes), m_decoder(translation)
{
    readMark();
}

LineReader::LineReader(ByteStream& bytes, std::string_view translation)
    : m_bytes(bytes), m_decoder(translation)
{
    readMark();
}

LineReader::LineReader(std::string_view piece, std::string_view translation, std::size_t linesBefore)
    : m_ownBytes(std::make_unique<ByteStream>(piece)),
      m_bytes(*m_ownBytes),
      m_decoder(translation),
      m_lineNumber(linesBefore)
{
}

LineReader::LineReader(ByteStream& rest, std::string_view translation, std::size_t linesBefore)
    : m_bytes(rest), m_decoder(translation), m_lineNumber(linesBefore)
{
}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::TranslationOfText(std::string_view start, std::string_view translation)
{
    const auto marked = markOf(start);
    if (!marked)
        return std::string(translation);
    if (marked == QStringConverter::Utf8)
        return std::string(TextDecoder::kUtf8);
    return {};
}

void LineReader::readMark()
{
    m_bytes.readAtLeast(kLongestMark);
    const auto marked = markOf(m_bytes.pending());
    if (marked)
        m_decoder = TextDecoder(TextDecoder::kUtf8);
    if (marked && marked != QStringConverter::Utf8)
        m_bytes.decodeFrom(*marked);
}

std::optional<std::string_view> LineReader::next()
{
    if (m_bytes.pending().empty() && !m_bytes.readMore())
        return {};
    ++m_lineNumber;
    // A line ends at CR, LF or CR LF, so a CR at the end of what is pending needs the next byte.
    bool hasControls = false;
    std::size_t end = 0;
    for (std::size_t from = 0;;) {
        const std::string_view rest = m_bytes.pending();
        end = findControl(rest, from);
        for (; end < rest.size() && rest[end] != '\r' && rest[end] != '\n'; end = findControl(rest, end + 1))
            hasControls = true;
        if (end < rest.size() && !(rest[end] == '\r' && end + 1 == rest.size()))
            break;
        if (end > kMaxLength)
            failAsTooLong();
        from = end;
        if (!m_bytes.readMore())
            break;
    }
    const std::string_view rest = m_bytes.pending();
    std::string_view line = rest.substr(0, end);
    if (line.size() > kMaxLength)
        failAsTooLong();
    m_bytes.take(line.size() + (rest.substr(line.size()).starts_with("\r\n") ? 2 : 1));

    // On any line, since people join files.
    if (line.starts_with(kUtf8Mark))
        line.remove_prefix(kUtf8Mark.size());
    line = m_decoder.decode(line);
    if (!hasControls)
        return line;
    m_cleaned = line;
    std::ranges::replace_if(m_cleaned, isUnwanted, ' ');
    return m_cleaned;
}

std::size_t LineReader::bytesRead() const
{
    return m_bytes.bytesTaken();
}

void LineReader::failAsTooLong() const
{
    throw TranslationError(wLocalString("IDS_IMPORT_TOO_LONG", m_lineNumber));
}

} // namespace Engine
