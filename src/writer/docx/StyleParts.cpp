/*
 * Reads theme fonts, styles and lists from their XML into FormatMarkup and StyleSheet, and writes
 * the styles back. Each Style keeps the markup it was read from, which lets WriteStyles() copy
 * unchanged styles as they were and lets writeStyle() patch a changed one instead of building it
 * from nothing. ReadThemeFonts() puts its fonts into the FormatMarkup that the other functions
 * only read, so it has to run before anything that needs them.
 */
#include "writer/docx/StyleParts.h"

#include "foundation/text/Utf8.h"
#include "writer/docx/ElementList.h"

#include <set>

namespace Writer {

namespace {

using Numerals = ListLevel::Numerals;
using Word::StyleType;

// The schema of w:style fixes the order of its children, so a property that is added must go to
// its place among them.
constexpr std::string_view kStyleOrder[] = {
    "w:name",   "w:aliases",    "w:basedOn",    "w:next",      "w:link", "w:autoRedefine",
    "w:hidden", "w:uiPriority", "w:semiHidden", "*",           "w:pPr",  "w:rPr",
    "w:tblPr",  "w:trPr",       "w:tcPr",       "w:tblStylePr"};
constexpr std::pair<std::string_view, StyleType> kStyleTypes[] = {{"paragraph", StyleType::Paragraph},
                                                                  {"character", StyleType::Character},
                                                                  {"table", StyleType::Table},
                                                                  {"numbering", StyleType::List}};
// "decimal" isn't listed: readLevel() takes Decimal for it and for every other name that isn't
// here.
constexpr std::pair<std::string_view, Numerals> kNumerals[] = {{"none", Numerals::None},
                                                               {"bullet", Numerals::Bullet},
                                                               {"lowerLetter", Numerals::LowerLetter},
                                                               {"upperLetter", Numerals::UpperLetter},
                                                               {"lowerRoman", Numerals::LowerRoman},
                                                               {"upperRoman", Numerals::UpperRoman}};
// Levels are numbered from 0, so 8 is the last.
constexpr std::size_t kListLevels = 9;

Style readStyle(const XmlElement& element, const FormatMarkup& formats)
{
    // Without the attribute this is empty, which equals none of the three values, so the style
    // isn't a default one.
    const auto isDefault = element.attribute("w:default");
    return {
        .id = std::string(element.attribute("w:styleId").value_or("")),
        .name = Common::UTF8ToWide(element.valueOf("w:name")),
        .type =
            ValueNamed(kStyleTypes, element.attribute("w:type").value_or("")).value_or(StyleType::Paragraph),
        .basedOn = std::string(element.valueOf("w:basedOn")),
        .next = std::string(element.valueOf("w:next")),
        .isDefault = isDefault == "1" || isDefault == "true" || isDefault == "on",
        .updatesAutomatically = element.flag("w:autoRedefine").value_or(false),
        .hidden = element.flag("w:semiHidden").value_or(false),
        .character = formats.readCharacters(element.child("w:rPr")),
        .paragraph = formats.readParagraph(element.child("w:pPr")),
        .kept = std::string(element.markup)};
}

std::string writeStyle(const Style& style, const FormatMarkup& formats)
{
    const std::string opening =
        "<w:style" + XmlAttribute("w:type", NameOf(kStyleTypes, std::optional(style.type))) +
        (style.isDefault ? " w:default=\"1\"" : "") + XmlAttribute("w:styleId", style.id) + '>';
    // A new style has no markup yet and starts from a minimal element, so that both cases go
    // through the same steps below.
    const XmlTree tree(style.kept.empty() ? opening + "<w:qFormat/></w:style>" : style.kept, {});
    ElementList list(tree.root(), kStyleOrder);
    list.setAttribute("w:name", "w:val", Common::ToUTF8(style.name));
    list.setAttribute("w:basedOn", "w:val", style.basedOn);
    list.setAttribute("w:next", "w:val", style.next);
    list.set("w:autoRedefine", style.updatesAutomatically ? "<w:autoRedefine/>" : "");
    list.set("w:semiHidden", style.hidden ? "<w:semiHidden/>" : "");
    list.set("w:pPr", formats.write(style.paragraph));
    list.set("w:rPr", formats.write(style.character));
    // A style that comes from another file may have another id here.
    const bool isSame = tree.root().attribute("w:styleId") == style.id &&
                        readStyle(tree.root(), formats).isDefault == style.isDefault;
    return (isSame ? tree.root().opening() : opening) + list.markup() + tree.root().closing();
}

int numberIn(const XmlElement* element, std::string_view attribute = "w:val")
{
    // A missing element and a missing attribute both give 0.
    return element ? static_cast<int>(element->number(attribute).value_or(0)) : 0;
}

void readLevel(const XmlElement& element, const FormatMarkup& formats, std::vector<ListLevel>& levels)
{
    // A negative number becomes a huge one in this cast, so the check against the upper limit
    // turns it away too.
    const auto index = static_cast<std::size_t>(numberIn(&element, "w:ilvl"));
    if (index >= kListLevels)
        return;
    // Levels that are skipped get default values: level 2 in an empty list makes three levels.
    levels.resize(std::max(levels.size(), index + 1));
    // The start is set on what the list took from its definition. If the override has a w:lvl as
    // well, that replaces the whole level below, including this start.
    if (const XmlElement* start = element.child("w:startOverride"))
        levels[index].start = numberIn(start);
    if (const XmlElement* level = element.name == "w:lvl" ? &element : element.child("w:lvl")) {
        levels[index] = {ValueNamed(kNumerals, level->valueOf("w:numFmt")).value_or(Numerals::Decimal),
                         Common::UTF8ToWide(level->valueOf("w:lvlText")), numberIn(level->child("w:start")),
                         formats.readParagraph(level->child("w:pPr"))};
    }
}

} // namespace

void ReadThemeFonts(const XmlElement& theme, FormatMarkup& formats)
{
    for (const auto& [name, font] :
         {std::pair{"majorFont", &formats.majorFont}, std::pair{"minorFont", &formats.minorFont}}) {
        const XmlElement* group = theme.descendant(name);
        // A theme without this group or without a Latin font leaves the font as it was.
        if (const XmlElement* latin = group ? group->descendant("latin") : nullptr)
            *font = Common::UTF8ToWide(latin->localAttribute("typeface"));
    }
}

void ReadStyles(const XmlElement& root, const FormatMarkup& formats, StyleSheet& styles)
{
    if (const XmlElement* defaults = root.child("w:docDefaults")) {
        const XmlElement* characters = defaults->child("w:rPrDefault");
        const XmlElement* paragraphs = defaults->child("w:pPrDefault");
        // A missing w:rPr is passed on as null. Without w:docDefaults, the sheet's defaults aren't
        // touched.
        styles.characterDefaults = formats.readCharacters(characters ? characters->child("w:rPr") : nullptr);
        styles.paragraphDefaults = formats.readParagraph(paragraphs ? paragraphs->child("w:pPr") : nullptr);
    }
    for (const XmlElement& element : root.children) {
        // Styles are referred to by id, so one without an id is passed over.
        if (element.name == "w:style" && !element.attribute("w:styleId").value_or("").empty())
            styles.add(readStyle(element, formats));
    }
}

void ReadLists(const XmlElement& root, const FormatMarkup& formats, StyleSheet& styles)
{
    std::map<int, std::vector<ListLevel>> definitions;
    for (const XmlElement& element : root.children) {
        const bool isDefinition = element.name == "w:abstractNum";
        if (!isDefinition && element.name != "w:num")
            continue;
        auto& levels = isDefinition ? definitions[numberIn(&element, "w:abstractNumId")]
                                    : styles.lists[numberIn(&element, "w:numId")];
        // The list gets a copy, so its overrides don't reach other lists of the same definition:
        // if lists 1 and 2 share one and 2 starts at 5, list 1 keeps its start. The copy is made
        // at this point, so the definition has to stand before the list in the part. An unknown
        // definition gives a list without levels.
        if (!isDefinition)
            levels = definitions[numberIn(element.child("w:abstractNumId"))];
        for (const XmlElement& level : element.children) {
            if (level.name == "w:lvl" || level.name == "w:lvlOverride")
                readLevel(level, formats, levels);
        }
    }
}

std::string WriteStyles(const XmlTree& original, const FormatMarkup& formats, const StyleSheet& styles)
{
    std::string part = original.textBefore(original.root());
    std::set<std::string, std::less<>> written;
    for (const XmlElement& element : original.root().children) {
        const std::string id(element.attribute("w:styleId").value_or(""));
        // Only the first style with an id is matched with the sheet. Later ones with the same id,
        // and elements other than styles, are copied as they stand.
        const Style* style =
            element.name == "w:style" && written.insert(id).second ? styles.withId(id) : nullptr;
        // The element is read again for comparison, so an unchanged style keeps its exact markup.
        part += style && *style != readStyle(element, formats) ? writeStyle(*style, formats)
                                                               : std::string(element.markup);
    }
    // What the part didn't have yet goes behind its last child.
    for (const Style& style : styles.all()) {
        if (!written.contains(style.id))
            part += writeStyle(style, formats);
    }
    part += original.textAfter(original.root());
    // Comes last, when the markup of all styles is in place: one that was kept from another file
    // may use prefixes that this root doesn't declare.
    DeclareMissingPrefixes(part);
    return part;
}

} // namespace Writer
