/*
 * Escapes wide text for XML: AppendEscaped converts each run between special characters to UTF-8
 * in one go and follows it with what replacementFor answers.
 */
#include "foundation/xml/XmlEscape.h"

#include "foundation/text/Utf8.h"

namespace {

const char* replacementFor(wchar_t character)
{
    switch (character) {
    case L'"': return "&quot;";
    case L'&': return "&amp;";
    case L'\'': return "&apos;";
    case L'<': return "&lt;";
    case L'>': return "&gt;";
    case L'\t': return "&#x9;";
    case L'\n': return "&#xA;";
    case L'\r': return "&#xD;";
    default: return character < L' ' || character == 0xFFFE || character == 0xFFFF ? " " : nullptr;
    }
}

} // namespace

void AppendEscaped(std::string& xml, std::wstring_view text)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* replacement = replacementFor(text[i])) {
            xml.append(Common::ToUTF8(text.substr(start, i - start))).append(replacement);
            start = i + 1;
        }
    }
    // The run after the last replacement, or the whole text if there was none; it is empty when
    // the text ends in a replaced character.
    xml += Common::ToUTF8(text.substr(start));
}
