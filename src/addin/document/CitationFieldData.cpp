/*
 * Writes a citation's XML into a Word field and reads it back. SetFieldData puts up to 2048 bytes
 * behind the tag and splits more among nested fields; GetFieldData tries the nested data first and
 * falls back to the code. ChunkForm undoes the older byte layouts on reading.
 */
#include "addin/document/CitationFieldData.h"

#include "addin/document/Fields.h"
#include "foundation/text/Utf8.h"

#include <QString>

namespace {

constexpr std::size_t kLongestInlineData = 2048;
// An even size, so only the last chunk can need padding: 70000 bytes make chunks of 31744, 31744
// and 6512. A cut inside a UTF-8 character does no harm, as the chunks are joined again before
// use.
constexpr std::size_t kChunkSize = 0x7C00;

void StoreSubfield(const Word::FieldPtr& field, std::string chunk)
{
    // Other word processors keep field data as 16-bit units.
    if (chunk.size() % 2 != 0)
        chunk += '\0';
    AddAddinField(EndOf(field->Code()), kCitationSubfieldTag)->SetData(chunk);
}

// Older documents hold the XML as 16-bit text, or with the bytes of each pair exchanged.
class ChunkForm {
public:
    // A zero second byte means 16-bit units. Without one, text that starts with "<Q" is plain, and
    // any other start, as "Q<", counts as swapped.
    explicit ChunkForm(std::string_view first)
        : m_isWide(first.size() > 1 && first[1] == '\0'),
          m_isSwapped(m_isWide ? first.starts_with(std::string_view("Q\0<\0", 4)) : !first.starts_with("<Q"))
    {
    }

    bool isSwapped() const { return m_isSwapped; }

    std::string decode(const std::string& data) const
    {
        std::string bytes = m_isWide ? fromWide(data) : std::string(data.c_str());
        for (std::size_t pair = 0; m_isSwapped && pair + 1 < bytes.size(); pair += 2)
            std::swap(bytes[pair], bytes[pair + 1]);
        return bytes;
    }

private:
    static std::string fromWide(const std::string& data)
    {
        std::u16string units(data.size() / 2, 0);
        for (std::size_t index = 0; index < units.size(); ++index)
            units[index] = std::uint8_t(data[2 * index]) | std::uint8_t(data[2 * index + 1]) << 8;
        if (units.ends_with(u'\r'))
            units.pop_back();
        return QString::fromStdU16String(units).toStdString();
    }

    bool m_isWide;
    bool m_isSwapped;
};

std::string GetAddinFieldData(const Word::FieldPtr& field)
{
    std::string xml;
    std::optional<ChunkForm> form;
    for (const Word::FieldPtr& subfield : field->Code()->Fields()->Items()) {
        if (!HasTag(subfield, kCitationSubfieldTag))
            continue;
        const std::string data = subfield->Data();
        if (data.empty())
            return {};
        // Later chunks start in the middle of the text and can't be recognized, so the first one's
        // form serves for them.
        if (!form)
            form.emplace(data);
        xml += form->decode(data);
    }
    // When '>' was paired with a padding zero and swapped, the zero comes first, and decode, which
    // stops there, loses the '>'.
    if (!xml.empty() && form->isSwapped() && !xml.ends_with('>'))
        xml += '>';
    return xml;
}

} // namespace

void SetFieldData(const Word::FieldPtr& field, std::string_view xml)
{
    const bool isInline = xml.size() <= kLongestInlineData;
    const Word::RangePtr afterTag = field->Code();
    // Replacing everything behind the tag also removes fields nested there before, so old chunks
    // can't mix with new ones. The code must already begin with the tag.
    afterTag->SetStart(afterTag->Start() + static_cast<int>(kCitationTag.size()));
    afterTag->SetText(Common::UTF8ToWide(isInline ? xml : ""));
    for (std::size_t start = 0; !isInline && start < xml.size(); start += kChunkSize)
        StoreSubfield(field, std::string(xml.substr(start, kChunkSize)));
}

std::string GetFieldData(const Word::FieldPtr& field)
{
    if (std::string xml = GetAddinFieldData(field); !xml.empty())
        return xml;
    const std::wstring code = field->Code()->Text();
    return code.starts_with(kCitationTag)
               ? Common::ToUTF8(std::wstring_view(code).substr(kCitationTag.size()))
               : std::string();
}
