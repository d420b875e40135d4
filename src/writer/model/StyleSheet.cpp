/*
 * Keeps the styles of a document and works out formats by laying them over each other, from the
 * general to the particular. Built-in values come first, then the document's defaults, then a
 * chain of styles from its root down, and last what the text or paragraph sets itself. Lookups by
 * id and the default style are pointers into the deque of styles, which only grows at its end, so
 * they stay valid. Adding or exchanging a style raises the revision.
 */
#include "writer/model/StyleSheet.h"

#include "foundation/text/QtText.h"

#include <algorithm>

namespace Writer {

namespace {

// A file can make styles each other's base.
constexpr std::size_t kLongestChain = 32;

Style definitionOf(StyleSheet::Standard which)
{
    using enum StyleSheet::Standard;
    constexpr auto kCharacter = Word::StyleType::Character;
    switch (which) {
    case Normal: return {.name = L"Normal", .isDefault = true};
    case Caption:
        return {
            .name = L"Caption", .character = {.size = 10, .italic = true}, .paragraph = {.spaceAfter = 10}};
    case Hyperlink:
        return {
            .name = L"Hyperlink", .type = kCharacter, .character = {.underline = true, .colour = 0x0563C1}};
    case TableOfFigures: return {.name = L"Table of Figures", .paragraph = {.spaceAfter = 0}};
    case FootnoteText:
        return {.name = L"Footnote Text", .character = {.size = 10}, .paragraph = {.spaceAfter = 0}};
    case FootnoteReference:
        return {
            .name = L"Footnote Reference", .type = kCharacter, .character = {.script = Script::Superscript}};
    }
    return {};
}

} // namespace

const Style* StyleSheet::withId(const std::string& id) const
{
    const auto found = m_byId.find(id);
    // An empty id finds nothing, since `add` never files a style under one; that is what ends a
    // chain of bases.
    return found == m_byId.end() ? nullptr : found->second;
}

const Style* StyleSheet::named(std::wstring_view name) const
{
    const QString wanted = ToQString(name);
    const auto found = std::ranges::find_if(m_styles, [&](const Style& style) {
        // Comparing sizes first spares most names the conversion. Of several matches the one added
        // first wins.
        return style.name.size() == name.size() &&
               wanted.compare(ToQString(style.name), Qt::CaseInsensitive) == 0;
    });
    return found == m_styles.end() ? nullptr : &*found;
}

const Style& StyleSheet::add(Style style)
{
    if (style.id.empty()) {
        std::string stem;
        for (const wchar_t character : style.name) {
            if (character < 0x80 && std::isalnum(character))
                stem += static_cast<char>(character);
        }
        style.id = stem;
        // "Table of Figures" becomes "TableofFigures", or "TableofFiguresStyle1" if that is taken.
        // A name without ASCII letters or digits leaves an empty stem and gives "Style1".
        for (int number = 1; style.id.empty() || withId(style.id); ++number)
            style.id = stem + "Style" + std::to_string(number);
    }
    Style& added = m_styles.emplace_back(std::move(style));
    // When a given id is already there, `emplace` keeps the earlier style under it, and the new
    // one is found only by name or in the whole list.
    m_byId.emplace(added.id, &added);
    const bool canBeDefault =
        added.type == Word::StyleType::Paragraph && !(m_default && m_default->isDefault);
    // A style that is merely named Normal holds the place until one marked as default comes; the
    // first so marked then keeps it.
    if (canBeDefault && (added.isDefault || added.name == L"Normal"))
        m_default = &added;
    ++m_revision;
    return added;
}

const Style& StyleSheet::standard(Standard which)
{
    Style definition = definitionOf(which);
    // Normal means the default style whatever its name, while the others are matched by name, so a
    // document's own Caption is used as it is.
    if (const Style* existing = which == Standard::Normal ? m_default : named(definition.name))
        return *existing;
    // Character styles get no base, because `resolve` lays them over the paragraph's style anyway.
    // The call for Normal skips this branch, so it goes no deeper than one level.
    if (which != Standard::Normal && definition.type == Word::StyleType::Paragraph)
        definition.basedOn = standard(Standard::Normal).id;
    return add(std::move(definition));
}

const Style* StyleSheet::styleOf(const ParagraphFormat& format) const
{
    const Style* style = withId(format.style);
    return style ? style : m_default;
}

template <class Format>
void StyleSheet::overlayStyle(Format& format, const Style* style, Format Style::* part) const
{
    const Style* chain[kLongestChain];
    std::size_t length = 0;
    for (; style && length < kLongestChain; style = withId(style->basedOn))
        chain[length++] = style;
    // The chain was gathered from the style upwards, so going backwards applies the furthest base
    // first and lets the style itself win. In a loop of two styles the walk stops at the limit,
    // and the style asked for is still applied last.
    while (length > 0)
        format.overlay(chain[--length]->*part);
}

CharacterFormat StyleSheet::defaultCharacters() const
{
    CharacterFormat format{.font = L"Times New Roman",
                           .size = 10,
                           .bold = false,
                           .italic = false,
                           .underline = false,
                           .struck = false,
                           .smallCaps = false,
                           .allCaps = false,
                           .hidden = false,
                           .noProofing = false,
                           .script = Script::Baseline,
                           .colour = CharacterFormat::kAutomaticColour};
    format.overlay(characterDefaults);
    return format;
}

ParagraphFormat StyleSheet::defaultParagraph() const
{
    ParagraphFormat format{.alignment = Word::Alignment::Left,
                           .leftIndent = 0,
                           .rightIndent = 0,
                           .firstLineIndent = 0,
                           .spaceBefore = 0,
                           .spaceAfter = 0,
                           .lineSpacing = LineSpacing{},
                           .pageBreakBefore = false};
    format.overlay(paragraphDefaults);
    return format;
}

Style StyleSheet::inheritedBy(const Style& style) const
{
    Style inherited{.character = defaultCharacters(), .paragraph = defaultParagraph()};
    // A character style has no paragraph to lie over here, so the default style stands in for the
    // one that `resolve` would take.
    if (style.type == Word::StyleType::Character)
        overlayStyle(inherited.character, m_default, &Style::character);
    overlayStyle(inherited.character, withId(style.basedOn), &Style::character);
    overlayStyle(inherited.paragraph, withId(style.basedOn), &Style::paragraph);
    return inherited;
}

CharacterFormat StyleSheet::resolve(const CharacterFormat& format, const ParagraphFormat& paragraph) const
{
    CharacterFormat resolved = defaultCharacters();
    // The order decides who wins: in a Caption paragraph, Hyperlink characters keep the italics
    // and size 10 and add underline and colour, but a size of 12 set in `format` replaces the 10.
    overlayStyle(resolved, styleOf(paragraph), &Style::character);
    overlayStyle(resolved, withId(format.style), &Style::character);
    resolved.overlay(format);
    return resolved;
}

ParagraphFormat StyleSheet::resolve(const ParagraphFormat& format) const
{
    ParagraphFormat resolved = defaultParagraph();
    overlayStyle(resolved, styleOf(format), &Style::paragraph);
    resolved.overlay(format);
    // Looked up only now, as the list can come from the style as well as from the format. The
    // level overrides the style, and the second overlay puts the paragraph's own settings back on
    // top: a level's indent of 36 gives way to 18 set directly.
    if (const ListLevel* level = listLevelOf(resolved)) {
        resolved.overlay(level->paragraph);
        resolved.overlay(format);
    }
    return resolved;
}

const ListLevel* StyleSheet::listLevelOf(const ParagraphFormat& resolved) const
{
    const auto list = resolved.list ? lists.find(*resolved.list) : lists.end();
    // A negative level turns into a huge number and so fails the bounds check, giving null like an
    // unknown list.
    const auto level = static_cast<std::size_t>(resolved.listLevel.value_or(0));
    return list != lists.end() && level < list->second.size() ? &list->second[level] : nullptr;
}

void StyleSheet::exchange(const Style& style, Style& definition)
{
    // Swapping leaves the former definition in `definition`, so the same call again takes the
    // change back. The index by id and the default style aren't updated, so the id must stay the
    // same.
    std::swap(const_cast<Style&>(style), definition);
    ++m_revision;
}

} // namespace Writer
