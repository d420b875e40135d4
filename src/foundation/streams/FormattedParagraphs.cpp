/*
 * Sorts incoming pieces of styled text into paragraphs and later prints each with its own indent.
 * add appends to the last paragraph until that ends in a CR; writeTo empties the collection into a
 * stream that it neither opens nor closes.
 */
#include "foundation/streams/FormattedParagraphs.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/text/Utf8.h"

namespace {

constexpr int kHangingIndent = PrintStream::kTwipsPerInch / 2;

} // namespace

void FormattedParagraphs::add(std::string_view utf8, const TextAttributes& attributes)
{
    if (empty() || m_paragraphs.back().text.text().ends_with(L'\r')) {
        // The mark counts only at the start of a paragraph, and is taken off so that it isn't
        // printed.
        const bool hangs = utf8.starts_with(OVServices::IFormatServiceCallback::kHangingIndentMark);
        m_paragraphs.push_back({.hangs = hangs});
        utf8.remove_prefix(hangs ? 1 : 0);
    }
    m_paragraphs.back().text.AddStyledText(Common::UTF8ToWide(utf8),
                                           {.face = attributes.face,
                                            .size = static_cast<std::uint16_t>(attributes.size),
                                            .characterSet = attributes.characterSet,
                                            .font = FontName(Common::UTF8ToWide(attributes.fontName))});
}

void FormattedParagraphs::writeTo(PrintStream::IStream& stream)
{
    for (const Paragraph& paragraph : std::exchange(m_paragraphs, {})) {
        const int indent = paragraph.hangs ? kHangingIndent : 0;
        // A hanging paragraph gets 720 and -720: its first line starts at the margin, the others
        // half an inch in.
        stream.SetParagraph({.leftIndent = indent, .firstLineIndent = -indent});
        WriteStyledText(stream, paragraph.text);
        if (!paragraph.text.text().ends_with(L'\r'))
            stream.Write(L"\r");
    }
}
