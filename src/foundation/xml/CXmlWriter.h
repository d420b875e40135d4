#pragma once

#include "foundation/text/Utf8.h"

#include <string>
#include <string_view>
#include <vector>

namespace Common {

// Builds XML as UTF-8, with no declaration and no white space of its own. An element without content gets
// a start and an end tag. Control characters that XML can't hold become spaces.
class CXmlWriter {
public:
    // An argument that may be wide or UTF-8.
    class Text {
    public:
        Text(std::string_view utf8) : m_utf8(utf8) {}
        Text(const std::string& utf8) : m_utf8(utf8) {}
        Text(const char* utf8) : m_utf8(utf8) {}
        Text(std::wstring_view wide) : m_converted(ToUTF8(wide)) {}
        Text(const std::wstring& wide) : m_converted(ToUTF8(wide)) {}
        Text(const wchar_t* wide) : m_converted(ToUTF8(wide)) {}

        std::string_view utf8() const { return m_converted.empty() ? m_utf8 : m_converted; }

    private:
        std::string_view m_utf8;
        std::string m_converted;
    };

    explicit CXmlWriter(bool encodeAmpersands = true) : m_encodeAmpersands(encodeAmpersands) {}

    void OpenElement(const Text& name);
    // Only between OpenElement and the element's content.
    void AddAttribute(const Text& name, const Text& value);
    void AddAttribute(const Text& name, long value) { AddAttribute(name, std::to_string(value)); }
    // Content that leaves the element open.
    void AddText(const Text& text);
    void AddMarkup(const Text& xml);
    // These two end the innermost element: with text, or with well-formed XML that is written unchanged.
    void CloseElement(const Text& text = "");
    void AddXML(const Text& xml);
    // A whole element.
    void AddElement(const Text& name, const Text& text);
    void AddElement(const Text& name, long value) { AddElement(name, std::to_string(value)); }

    const std::string& GetOutput() const { return m_output; }
    // Hands over what has been written so far, so that a large document can go out in pieces.
    std::string TakeOutput();

private:
    void endStartTag();
    void appendEncoded(std::string_view text);

    std::string m_output;
    std::vector<std::string> m_openNames;
    bool m_inStartTag = false;
    bool m_encodeAmpersands;
};

// Escapes the five markup characters, and control characters by number.
std::wstring MakeEscaped(std::wstring_view text);
std::string MakeEscaped(std::string_view utf8);

} // namespace Common

using Common::CXmlWriter;
using Common::MakeEscaped;
