#include "foundation/text/StyledTextXml.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/XmlEscape.h"

#include <cstdlib>

namespace {

constexpr std::pair<std::string_view, std::uint16_t> kFaceNames[] = {
    {"bold", Face::Bold},           {"italic", Face::Italic},           {"underline", Face::Underline},
    {"smallcaps", Face::SmallCaps}, {"superscript", Face::Superscript}, {"subscript", Face::Subscript},
};

void appendFace(std::string& xml, std::uint16_t face)
{
    xml += " face=\"";
    std::string_view separator;
    for (const auto& [name, bit] : kFaceNames) {
        if (face & bit) {
            xml.append(separator).append(name);
            separator = " ";
        }
    }
    xml += '"';
}

void appendStartTag(std::string& xml, const TextStyle& style)
{
    xml += "<style";
    if (style.face != Face::Plain)
        appendFace(xml, style.face);
    if (!style.font.empty()) {
        xml += " font=\"";
        AppendEscaped(xml, style.font.text());
        xml += '"';
    }
    if (style.characterSet != 0)
        xml += " charset=\"" + std::to_string(style.characterSet) + '"';
    if (style.size != 0)
        xml += " size=\"" + std::to_string(style.size) + '"';
    xml += '>';
}

long numberIn(std::string_view value)
{
    return std::max(0L, std::strtol(std::string(value).c_str(), nullptr, 10));
}

} // namespace

void AppendStyledTextXml(std::string& xml, const CStyledString& text)
{
    text.forEachRun([&xml](std::wstring_view run, const TextStyle& style) {
        const bool plain = style == TextStyle{};
        if (!plain)
            appendStartTag(xml, style);
        AppendEscaped(xml, run);
        if (!plain)
            xml += "</style>";
    });
}

void ApplyStyleAttribute(TextStyle& style, std::string_view name, std::string_view value)
{
    if (name == "face") {
        for (const auto& [faceName, bit] : kFaceNames) {
            if (value.find(faceName) != value.npos)
                style.face |= bit;
        }
    } else if (name == "font" && value != "default") {
        style.font = FontName(Common::UTF8ToWide(value));
    } else if (name == "size" && value.find('%') == value.npos) {
        style.size = static_cast<std::uint16_t>(numberIn(value));
    } else if (name == "charset") {
        style.characterSet = static_cast<std::uint8_t>(numberIn(value));
    }
}
