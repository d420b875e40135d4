/*
 * The name given on construction fixes one way of decoding, and decode() then treats each line by
 * itself. Lines that need no conversion come back as they are, without a copy; the others are
 * written to m_decoded, which the next conversion overwrites.
 */
#include "engine/import/filter/TextDecoder.h"

#include "engine/import/filter/YazLibrary.h"
#include "foundation/text/Utf8.h"
#include "services/FilterParameter.h"

namespace Engine {

namespace {

struct CodePage {
    std::string_view translation;
    std::string_view converter;
};

// The first name is the one users choose, the second the one the converter takes. decode() leaves
// pure ASCII lines alone for each of these, so an encoding that gives ASCII bytes another meaning
// does not fit in here.
constexpr CodePage kCodePages[] = {
    {"Latin-1", "ISO-8859-1"},  {"Windows-1252", "windows-1252"}, {"Mac Roman", "macintosh"},
    {"Latin-2", "ISO-8859-2"},  {"Windows-1250", "windows-1250"}, {"Windows-1251", "windows-1251"},
    {"Shift-JIS", "Shift_JIS"}, {"GB18030", "GB18030"},           {"Big5", "Big5"},
    {"EUC-KR", "EUC-KR"},
};

constexpr char kEscape = 0x1B;

bool isAscii(std::string_view bytes)
{
    return std::ranges::none_of(bytes, [](char c) { return c & 0x80; });
}

std::string fromMarc8(std::string_view bytes)
{
    // Its accents are characters of their own.
    return QString::fromStdString(YazLibrary::Loaded().fromMarc8(bytes))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

} // namespace

std::vector<std::string> TextDecoder::Translations()
{
    std::vector<std::string> names{std::string(Quillmark::kNoTranslation), std::string(kUtf8),
                                   std::string(kMarc8)};
    for (const CodePage& page : kCodePages)
        names.emplace_back(page.translation);
    return names;
}

TextDecoder::TextDecoder(std::string_view translation)
{
    // The name must match to the letter: "latin-1" is not found and leaves the decoder automatic.
    const auto page = std::ranges::find(kCodePages, translation, &CodePage::translation);
    if (page != std::end(kCodePages)) {
        m_kind = Kind::CodePage;
        m_codePage = CStringConverter(page->converter);
    } else if (translation == kUtf8) {
        m_kind = Kind::Utf8;
    } else if (translation == kMarc8) {
        m_kind = Kind::Marc8;
    }
}

std::string_view TextDecoder::decode(std::string_view bytes)
{
    switch (m_kind) {
    case Kind::Automatic:
        // The assignment yields m_decoded itself, so the view returned stays valid; a view of the
        // bare result of ToUTF8() would dangle.
        return Common::IsValidUTF8(bytes) ? bytes
                                          : m_decoded = Common::ToUTF8(m_codePage.decode_lossy(bytes));
    case Kind::Utf8:
        return Common::IsValidUTF8(bytes) ? bytes : m_decoded = Common::ToUTF8(Common::UTF8ToWide(bytes));
    case Kind::Marc8:
        // MARC-8 changes character sets by escape sequences made of ASCII bytes, so a line without
        // high bytes may still need converting.
        return isAscii(bytes) && bytes.find(kEscape) == bytes.npos ? bytes : m_decoded = fromMarc8(bytes);
    case Kind::CodePage:
        return isAscii(bytes) ? bytes : m_decoded = Common::ToUTF8(m_codePage.decode_lossy(bytes));
    }
    return bytes;
}

} // namespace Engine
