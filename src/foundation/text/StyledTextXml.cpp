/*
 * Writes styled text as XML, run by run, and applies the attributes of a style element to a style.
 * Both directions use one table of face names, so what is written is recognised on reading.
 */
#include "foundation/text/StyledTextXml.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlWriter.h"

#include <cstdlib>

namespace {

// Names are found by substring when read, so none may contain another, or both bits would be set.
// The order here is the order in which they are written.
constexpr std::pair<std::string_view, std::uint16_t> kFaceNames[] = {
    {"bold", Face::Bold},           {"italic", Face::Italic},           {"underline", Face::Underline},
    {"smallcaps", Face::SmallCaps}, {"superscript", Face::Superscript}, {"subscript", Face::Subscript},
};

std::string faceNames(std::uint16_t face)
{
    std::string names;
    for (const auto& [name, bit] : kFaceNames) {
        if (face & bit)
            names.append(names.empty() ? "" : " ").append(name);
    }
    return names;
}

void openStyle(CXmlWriter& xml, const TextStyle& style)
{
    xml.OpenElement("style");
    if (style.face != Face::Plain)
        xml.AddAttribute("face", faceNames(style.face));
    if (!style.font.empty())
        xml.AddAttribute("font", style.font.text());
    if (style.characterSet != 0)
        xml.AddAttribute("charset", style.characterSet);
    if (style.size != 0)
        xml.AddAttribute("size", style.size);
}

long numberIn(std::string_view value)
{
    // The copy supplies the final null that strtol needs. Text without a number gives 0, and so
    // does a negative one.
    return std::max(0L, std::strtol(std::string(value).c_str(), nullptr, 10));
}

} // namespace

void WriteStyledTextXml(CXmlWriter& xml, const CStyledString& text)
{
    text.forEachRun([&xml](std::wstring_view run, const TextStyle& style) {
        if (style == TextStyle{}) {
            xml.AddText(run);
        } else {
            openStyle(xml, style);
            xml.CloseElement(run);
        }
    });
}

void ApplyStyleAttribute(TextStyle& style, std::string_view name, std::string_view value)
{
    if (name == "face") {
        for (const auto& [faceName, bit] : kFaceNames) {
            // Bits are only added, so inherited faces remain.
            if (value.find(faceName) != value.npos)
                style.face |= bit;
        }
    } else if (name == "font" && value != "default") {
        // For "default" the inherited font stays.
        style.font = FontName(Common::UTF8ToWide(value));
    } else if (name == "size" && value.find('%') == value.npos) {
        // A percentage is passed over, which keeps the inherited size.
        style.size = static_cast<std::uint16_t>(numberIn(value));
    } else if (name == "charset") {
        style.characterSet = static_cast<std::uint8_t>(numberIn(value));
    }
}
