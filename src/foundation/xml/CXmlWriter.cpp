/*
 * Appends XML to one growing string and leaves each start tag unfinished, so that attributes can
 * still follow. The first content, or the closing of the element, writes its '>' through
 * endStartTag. Names wait on a stack until CloseElement turns them into end tags, so calls must
 * nest. Text and attribute values are escaped by appendEncoded, while markup is written as it
 * comes.
 */
#include "foundation/xml/CXmlWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace Common {
namespace {

bool isControl(char character)
{
    // Without the cast, UTF-8 bytes above 0x7F would count as controls where char is signed.
    return static_cast<unsigned char>(character) < ' ';
}

// Null for a character that stands for itself, and for the control characters that XML forbids.
constexpr const char* referenceFor(char character)
{
    switch (character) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    // A parser reads a raw tab or line break in an attribute as a space, and a raw carriage return
    // in text as a line feed; references keep them.
    case '\t': return "&#x9;";
    case '\n': return "&#xA;";
    case '\r': return "&#xD;";
    default: return nullptr;
    }
}

// Whether a byte of UTF-8 is copied as it stands: neither a control, nor a character with a reference, nor a
// byte that may end U+FFFE or U+FFFF.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int byte = ' '; byte < 256; ++byte)
        plain[byte] = referenceFor(static_cast<char>(byte)) == nullptr && byte != 0xBE && byte != 0xBF;
    return plain;
}();

// How many bytes at the start of `text` stand for themselves.
std::size_t plainLength(std::string_view text)
{
    return std::ranges::find_if_not(text, [](char c) { return kPlain[static_cast<unsigned char>(c)]; }) -
           text.begin();
}

// U+FFFE and U+FFFF would make the whole document unreadable; they become U+FFFD.
bool endsNonCharacter(std::string_view before, char last)
{
    return (last == '\xBE' || last == '\xBF') && before.ends_with("\xEF\xBF");
}

} // namespace

void CXmlWriter::OpenElement(const Text& name)
{
    endStartTag();
    m_output += '<';
    m_output += m_openNames.emplace_back(name.utf8());
    m_inStartTag = true;
}

void CXmlWriter::AddAttribute(const Text& name, const Text& value)
{
    m_output += ' ';
    m_output += name.utf8();
    m_output += "=\"";
    appendEncoded(value.utf8());
    m_output += '"';
}

void CXmlWriter::AddText(const Text& text)
{
    endStartTag();
    appendEncoded(text.utf8());
}

void CXmlWriter::AddMarkup(const Text& xml)
{
    endStartTag();
    m_output += xml.utf8();
}

void CXmlWriter::CloseElement(const Text& text)
{
    // Even empty text ends the start tag. An element must be open, as back() on an empty stack is
    // undefined.
    AddText(text);
    m_output += "</";
    m_output += m_openNames.back();
    m_output += '>';
    m_openNames.pop_back();
}

void CXmlWriter::AddXML(const Text& xml)
{
    AddMarkup(xml);
    CloseElement();
}

void CXmlWriter::AddElement(const Text& name, const Text& text)
{
    OpenElement(name);
    CloseElement(text);
}

std::string CXmlWriter::TakeOutput()
{
    // The open names and an unfinished start tag stay, so writing goes on; the next piece may
    // begin with '>'.
    return std::exchange(m_output, {});
}

void CXmlWriter::endStartTag()
{
    if (std::exchange(m_inStartTag, false))
        m_output += '>';
}

void CXmlWriter::appendEncoded(std::string_view text)
{
    // Each round copies a plain run and settles the one byte after it: for "a<b" it writes a, then
    // &lt;, and b is left for the line after the loop.
    for (std::size_t plain = plainLength(text); plain < text.size(); plain = plainLength(text)) {
        m_output += text.substr(0, plain);
        const char character = text[plain];
        text.remove_prefix(plain + 1);
        const char* reference = referenceFor(character);
        // With m_encodeAmpersands off, an ampersand reaches the last branch and is copied, so
        // references already in the text stay.
        if (reference && (character != '&' || m_encodeAmpersands))
            m_output += reference;
        else if (endsNonCharacter(m_output, character))
            m_output += '\xBD';
        else
            m_output += isControl(character) ? ' ' : character;
    }
    m_output += text;
}

std::string MakeEscaped(std::string_view utf8)
{
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t plain = plainLength(utf8); plain < utf8.size(); plain = plainLength(utf8)) {
        result += utf8.substr(0, plain);
        const char character = utf8[plain];
        utf8.remove_prefix(plain + 1);
        if (const char* reference = referenceFor(character)) {
            result += reference;
        } else if (isControl(character)) {
            char numbered[sizeof "&#x1F;"];
            std::snprintf(numbered, sizeof numbered, "&#x%X;", character);
            result += numbered;
        } else {
            // Only 0xBE and 0xBF get here; unlike appendEncoded, this keeps U+FFFE and U+FFFF.
            result += character;
        }
    }
    result += utf8;
    return result;
}

std::wstring MakeEscaped(std::wstring_view text)
{
    return UTF8ToWide(MakeEscaped(ToUTF8(text)));
}

} // namespace Common
