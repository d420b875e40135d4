/*
 * Translates character and paragraph properties between WordprocessingML and the model's formats
 * without losing markup that the model has no member for. Reading stores the source markup in the
 * format's kept text beside the values taken from it. Writing reads that kept text again with the
 * same functions, compares the result with the format member by member, and touches the elements
 * whose values differ. The theme fonts take part in reading, so they must be the same when a
 * format is read and when it is written, or an unchanged font would count as changed.
 */
#include "writer/docx/FormatMarkup.h"

#include "foundation/text/Utf8.h"
#include "writer/docx/ElementList.h"

#include <cmath>

namespace Writer {

namespace {

using Word::Alignment;

// There is no "*" here, so what isn't listed, such as w:lang, ranks behind w:vertAlign.
constexpr std::string_view kCharacterOrder[] = {
    "w:ins",     "w:del",        "w:moveFrom", "w:moveTo",    "w:rStyle",  "w:rFonts",
    "w:b",       "w:bCs",        "w:i",        "w:iCs",       "w:caps",    "w:smallCaps",
    "w:strike",  "w:dstrike",    "w:outline",  "w:shadow",    "w:emboss",  "w:imprint",
    "w:noProof", "w:snapToGrid", "w:vanish",   "w:webHidden", "w:color",   "w:spacing",
    "w:w",       "w:kern",       "w:position", "w:sz",        "w:szCs",    "w:highlight",
    "w:u",       "w:effect",     "w:bdr",      "w:shd",       "w:fitText", "w:vertAlign"};
// Unlisted w: elements, such as w:tabs or w:pBdr, take the place of "*", between w:numPr and
// w:spacing.
constexpr std::string_view kParagraphOrder[] = {"w:pStyle",
                                                "w:keepNext",
                                                "w:keepLines",
                                                "w:pageBreakBefore",
                                                "w:framePr",
                                                "w:widowControl",
                                                "w:numPr",
                                                "*",
                                                "w:spacing",
                                                "w:ind",
                                                "w:contextualSpacing",
                                                "w:mirrorIndents",
                                                "w:suppressOverlap",
                                                "w:jc",
                                                "w:textDirection",
                                                "w:textAlignment",
                                                "w:textboxTightWrap",
                                                "w:outlineLvl",
                                                "w:divId",
                                                "w:cnfStyle",
                                                "w:rPr",
                                                "w:sectPr",
                                                "w:pPrChange"};

constexpr std::pair<std::string_view, std::optional<bool> CharacterFormat::*> kCharacterFlags[] = {
    {"w:b", &CharacterFormat::bold},        {"w:i", &CharacterFormat::italic},
    {"w:caps", &CharacterFormat::allCaps},  {"w:smallCaps", &CharacterFormat::smallCaps},
    {"w:strike", &CharacterFormat::struck}, {"w:noProof", &CharacterFormat::noProofing},
    {"w:vanish", &CharacterFormat::hidden},
};

constexpr std::pair<std::string_view, Script> kScripts[] = {
    {"baseline", Script::Baseline}, {"superscript", Script::Superscript}, {"subscript", Script::Subscript}};
// Several names read as one value: "left" and "start" both give Left, "both" and "distribute" both
// give Justify.
constexpr std::pair<std::string_view, Alignment> kAlignments[] = {
    {"left", Alignment::Left},         {"start", Alignment::Left}, {"center", Alignment::Center},
    {"right", Alignment::Right},       {"end", Alignment::Right},  {"both", Alignment::Justify},
    {"distribute", Alignment::Justify}};
constexpr std::pair<std::string_view, LineSpacing::Rule> kLineRules[] = {
    {"auto", LineSpacing::Rule::Multiple},
    {"atLeast", LineSpacing::Rule::AtLeast},
    {"exact", LineSpacing::Rule::Exactly}};

struct Length {
    std::optional<float> ParagraphFormat::* member;
    std::string_view element, attribute;
    std::string_view rivals[2]; // Attributes that would hold over it. The first is read in its place.
};
// With w:left absent, w:start is read instead. A changed indent is written to w:left, and w:start
// and w:leftChars are taken out so that they can't override it.
constexpr Length kLengths[] = {
    {&ParagraphFormat::leftIndent, "w:ind", "w:left", {"w:start", "w:leftChars"}},
    {&ParagraphFormat::rightIndent, "w:ind", "w:right", {"w:end", "w:rightChars"}},
    {&ParagraphFormat::spaceBefore, "w:spacing", "w:before", {"", "w:beforeAutospacing"}},
    {&ParagraphFormat::spaceAfter, "w:spacing", "w:after", {"", "w:afterAutospacing"}},
};

// In points, and applied in both directions when a length is read.
constexpr float kLargestLength = 1584;
constexpr float kHalfPoints = 2;

// Gives nothing when the element or a number in it is missing. With the default units "720" gives
// 36 points, while "12pt" is in points already and gives 12.
std::optional<float> points(const XmlElement* element, std::string_view attribute,
                            float unitsPerPoint = kTwipsPerPoint)
{
    const auto number = element ? element->number(attribute) : std::nullopt;
    if (!number)
        return std::nullopt;
    const float divisor = element->attribute(attribute)->ends_with("pt") ? 1 : unitsPerPoint;
    return std::clamp(static_cast<float>(*number / divisor), -kLargestLength, kLargestLength);
}

// Unset gives empty text, which ElementList takes as removal. 5.67 points are 113.4 twips and are
// written as 113.
std::string units(std::optional<float> points, float unitsPerPoint = kTwipsPerPoint)
{
    return points ? std::to_string(std::lround(*points * unitsPerPoint)) : "";
}

// Unset drops the element, so that the style decides again. False has to be written out as 0 to
// switch off what the style switches on.
std::string flagElement(std::string_view name, std::optional<bool> value)
{
    return !value ? "" : *value ? '<' + std::string(name) + "/>" : ValueElement(name, "0");
}

// Six hexadecimal digits with leading zeros: 255 gives "0000FF". Unset gives empty text, which
// removes the element.
std::string colourValue(std::optional<std::uint32_t> colour)
{
    if (!colour)
        return {};
    return *colour == CharacterFormat::kAutomaticColour ? "auto"
                                                        : QString::asprintf("%06X", *colour).toStdString();
}

// Kept markup is a row of sibling elements, and XML needs a single root around them.
XmlTree parseKept(const std::string& kept)
{
    return XmlTree("<kept>" + kept + "</kept>", {});
}

// No content gives no element at all rather than an empty one.
std::string wrapped(const std::string& name, const ElementList& children)
{
    const std::string content = children.markup();
    return content.empty() ? content : '<' + name + '>' + content + "</" + name + '>';
}

// The theme attributes go because readCharacters() prefers them to the name. Fonts for other
// scripts, such as w:eastAsia, stay as they were.
void writeFont(ElementList& list, const std::optional<std::wstring>& font)
{
    for (const char* attribute : {"w:ascii", "w:hAnsi"}) {
        list.setAttribute("w:rFonts", attribute, Common::ToUTF8(font.value_or(L"")));
        list.setAttribute("w:rFonts", std::string(attribute) + "Theme", "");
    }
}

// One attribute takes the indent and the other is removed: -18 points become a w:hanging of 360,
// and 18 points a w:firstLine of 360. The rivals count in characters and would override either.
void writeFirstLineIndent(ElementList& list, std::optional<float> indent)
{
    const bool hangs = indent && *indent < 0;
    list.setAttribute("w:ind", "w:firstLine", hangs ? "" : units(indent));
    list.setAttribute("w:ind", "w:hanging", hangs ? units(-*indent) : "");
    for (const char* rival : {"w:firstLineChars", "w:hangingChars"})
        list.setAttribute("w:ind", rival, "");
}

} // namespace

CharacterFormat FormatMarkup::readCharacters(const XmlElement* properties) const
{
    CharacterFormat format;
    if (!properties || properties->children.empty())
        return format;
    format.kept = properties->content();
    format.style = properties->valueOf("w:rStyle");
    for (const auto& [name, member] : kCharacterFlags)
        format.*member = properties->flag(name);
    format.underline = properties->flag("w:u");
    format.script = ValueNamed(kScripts, properties->valueOf("w:vertAlign"));
    // A size of 0 or less leaves the member unset, though the kept markup still has the element.
    if (const auto size = points(properties->child("w:sz"), "w:val", kHalfPoints); size && *size > 0)
        format.size = size;
    if (const std::string_view colour = properties->valueOf("w:color"); !colour.empty()) {
        bool isNumber = false;
        // What isn't a hexadecimal number, such as "auto", counts as the automatic colour.
        const uint value = QByteArray(colour.data(), colour.size()).toUInt(&isNumber, 16);
        format.colour = isNumber ? value & 0xFFFFFF : CharacterFormat::kAutomaticColour;
    }
    if (const XmlElement* fonts = properties->child("w:rFonts")) {
        // A theme reference comes before w:ascii: "majorHAnsi" gives the heading font. If no font
        // is known for it, w:ascii is used.
        const std::string_view theme = fonts->attribute("w:asciiTheme").value_or("");
        const std::wstring& themed = theme.starts_with("major") ? majorFont : minorFont;
        if (!theme.empty() && !themed.empty())
            format.font = themed;
        else if (const auto name = fonts->attribute("w:ascii"); name && !name->empty())
            format.font = Common::UTF8ToWide(*name);
    }
    return format;
}

ParagraphFormat FormatMarkup::readParagraph(const XmlElement* properties) const
{
    ParagraphFormat format;
    if (!properties)
        return format;
    // The mark's format and the section stay out of the kept markup because write() gets them as
    // arguments of their own.
    for (const XmlElement& child : properties->children) {
        if (child.name != "w:rPr" && child.name != "w:sectPr")
            format.kept += child.markup;
    }
    format.style = properties->valueOf("w:pStyle");
    format.alignment = ValueNamed(kAlignments, properties->valueOf("w:jc"));
    format.pageBreakBefore = properties->flag("w:pageBreakBefore");
    for (const Length& length : kLengths) {
        const XmlElement* element = properties->child(length.element);
        const auto value = points(element, length.attribute);
        format.*length.member = value ? value : points(element, length.rivals[0]);
    }
    // A hanging indent counts over a first-line one: a w:hanging of 360 gives -18. When w:hanging
    // is 0, w:firstLine is read, and without one the indent is an explicit 0 rather than unset.
    const auto hanging = points(properties->child("w:ind"), "w:hanging");
    format.firstLineIndent =
        hanging && *hanging != 0 ? -*hanging : points(properties->child("w:ind"), "w:firstLine");
    if (hanging && !format.firstLineIndent)
        format.firstLineIndent = 0;
    const XmlElement* spacing = properties->child("w:spacing");
    // Under "auto", also assumed when no known rule is named, w:line counts 240ths of a line. So
    // 360 is stored as 18 points with Multiple and means one and a half lines.
    if (const auto line = points(spacing, "w:line"); line && *line > 0) {
        const auto rule = ValueNamed(kLineRules, spacing->attribute("w:lineRule").value_or(""));
        format.lineSpacing = {*line, rule.value_or(LineSpacing::Rule::Multiple)};
    }
    if (const XmlElement* numbering = properties->child("w:numPr")) {
        for (const auto& [name, member] :
             {std::pair{"w:numId", &format.list}, std::pair{"w:ilvl", &format.listLevel}}) {
            // A missing element leaves the member unset, whereas one without a readable number
            // gives 0.
            if (const XmlElement* element = numbering->child(name))
                *member = static_cast<int>(element->number("w:val").value_or(0));
        }
    }
    return format;
}

// If a format was read from w:b and w:lang and italic is then set, the result is w:b, w:i, w:lang:
// the outer two keep their markup and w:i goes in by its rank.
std::string FormatMarkup::write(const CharacterFormat& format, bool ofMark) const
{
    const XmlTree kept = parseKept(format.kept);
    const CharacterFormat was = readCharacters(&kept.root());
    ElementList list(kept.root(), kCharacterOrder);
    const auto setValue = [&](std::string_view name, std::string_view value) {
        list.set(name, value.empty() ? "" : ValueElement(name, value));
    };

    // The kept markup can bring a mark's tracked change into a run's format, where these elements
    // have no place.
    if (!ofMark) {
        for (const char* change : {"w:ins", "w:del", "w:moveFrom", "w:moveTo"})
            list.set(change, "");
    }
    for (const auto& [name, member] : kCharacterFlags) {
        if (format.*member != was.*member)
            list.set(name, flagElement(name, format.*member));
    }
    if (format.style != was.style)
        setValue("w:rStyle", format.style);
    if (format.font != was.font)
        writeFont(list, format.font);
    // 10.5 points are written as 21 half-points. w:szCs keeps its own value.
    if (format.size != was.size)
        setValue("w:sz", units(format.size, kHalfPoints));
    // The model knows just on and off. A kind of line such as "double" lives in the kept markup
    // and lasts until this value changes.
    if (format.underline != was.underline)
        setValue("w:u", !format.underline ? "" : *format.underline ? "single" : "none");
    if (format.script != was.script)
        setValue("w:vertAlign", NameOf(kScripts, format.script));
    // Replacing the whole element also drops its theme colour attributes, which would hold over
    // w:val.
    if (format.colour != was.colour)
        setValue("w:color", colourValue(format.colour));
    return wrapped("w:rPr", list);
}

std::string FormatMarkup::write(const ParagraphFormat& format, std::string markFormat,
                                std::string section) const
{
    const XmlTree kept = parseKept(format.kept);
    const ParagraphFormat was = readParagraph(&kept.root());
    ElementList list(kept.root(), kParagraphOrder);

    if (format.style != was.style)
        list.setAttribute("w:pStyle", "w:val", format.style);
    if (format.alignment != was.alignment)
        list.setAttribute("w:jc", "w:val", NameOf(kAlignments, format.alignment));
    if (format.pageBreakBefore != was.pageBreakBefore)
        list.set("w:pageBreakBefore", flagElement("w:pageBreakBefore", format.pageBreakBefore));
    // Clearing a length must take out its rivals too, or a remaining w:start would be read back as
    // the indent.
    for (const Length& length : kLengths) {
        if (format.*length.member == was.*length.member)
            continue;
        list.setAttribute(length.element, length.attribute, units(format.*length.member));
        for (const std::string_view rival : length.rivals)
            list.setAttribute(length.element, rival, "");
    }
    if (format.firstLineIndent != was.firstLineIndent)
        writeFirstLineIndent(list, format.firstLineIndent);
    // Number and rule change together, since the rule decides what the number measures.
    if (const auto& spacing = format.lineSpacing; spacing != was.lineSpacing) {
        list.setAttribute("w:spacing", "w:line", spacing ? units(spacing->points) : "");
        list.setAttribute("w:spacing", "w:lineRule",
                          spacing ? NameOf(kLineRules, std::optional(spacing->rule)) : "");
    }
    // Set last but placed by rank, so both come in front of a kept w:pPrChange. Empty text writes
    // nothing.
    list.set("w:rPr", std::move(markFormat));
    list.set("w:sectPr", std::move(section));
    return wrapped("w:pPr", list);
}

} // namespace Writer
