#include "engine/import/filter/LineReader.h"

#include "engine/import/Translation.h"
#include "engine/import/filter/Marc.h"
#include "foundation/strings/LocalString.h"

#include <QStringDecoder>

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

} // namespace

LineReader::LineReader(std::string_view bytes, std::string_view translation)
    : m_decoder(translation), m_byteCount(bytes.size()), m_text(bytes)
{
    const QByteArrayView data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto marked = QStringConverter::encodingForData(data);
    if (marked)
        m_decoder = TextDecoder(TextDecoder::kUtf8);
    if (marked && marked != QStringConverter::Utf8)
        m_text = m_converted = QString(QStringDecoder(*marked).decode(data)).toStdString();
}

std::optional<std::string_view> LineReader::next()
{
    if (m_position >= m_text.size())
        return {};
    ++m_lineNumber;
    const std::string_view rest = m_text.substr(m_position);
    bool hasControls = false;
    auto end = std::ranges::find_if(rest, isControl);
    for (; end != rest.end() && *end != '\r' && *end != '\n';
         end = std::find_if(end + 1, rest.end(), isControl))
        hasControls = true;
    std::string_view line(rest.begin(), end);
    m_position += line.size() + (rest.substr(line.size()).starts_with("\r\n") ? 2 : 1);
    if (line.size() > kMaxLength)
        failAsTooLong();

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
    const double share = m_position < m_text.size() ? double(m_position) / double(m_text.size()) : 1;
    return static_cast<std::size_t>(share * double(m_byteCount));
}

void LineReader::failAsTooLong() const
{
    throw TranslationError(wLocalString("IDS_IMPORT_TOO_LONG", m_lineNumber));
}

} // namespace Engine
