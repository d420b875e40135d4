#pragma once

#include "writer/model/Formats.h"

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace Writer {

struct Style {
    std::string id;
    std::wstring name;
    Word::StyleType type = Word::StyleType::Paragraph;
    std::string basedOn; // An id.
    std::string next;    // Of the paragraph that follows one in this style; empty for the same.
    bool isDefault = false;
    bool updatesAutomatically = false;
    bool hidden = false;
    CharacterFormat character;
    ParagraphFormat paragraph;
    std::string kept; // The markup that it was read from.

    bool operator==(const Style&) const = default;
};

// One level of a numbered or bulleted list.
struct ListLevel {
    enum class Numerals { None, Bullet, Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };

    Numerals numerals = Numerals::Decimal;
    std::wstring pattern; // Such as "%1.%2", where each number stands for that level's count.
    int start = 1;
    ParagraphFormat paragraph;
};

// A document's styles and lists, and what a format comes to once they are taken into account.
class StyleSheet {
public:
    // The styles that we make when they are first needed.
    enum class Standard { Normal, Caption, Hyperlink, TableOfFigures, FootnoteText, FootnoteReference };

    // What holds where no style says otherwise.
    CharacterFormat characterDefaults;
    ParagraphFormat paragraphDefaults;
    std::map<int, std::vector<ListLevel>> lists;

    // A style stays where it is in memory. Change one through Document::changeStyle.
    const std::deque<Style>& all() const { return m_styles; }
    const Style* withId(const std::string& id) const;
    const Style* named(std::wstring_view name) const;
    // A style without an id gets one from its name.
    const Style& add(Style style);
    const Style& standard(Standard which);
    // The style that a paragraph is in; null in a document without any.
    const Style* styleOf(const ParagraphFormat& format) const;

    // In what these answer, every member is set but those of the list.
    CharacterFormat resolve(const CharacterFormat& format, const ParagraphFormat& paragraph) const;
    ParagraphFormat resolve(const ParagraphFormat& format) const;
    // The two formats that the style would have if it set nothing itself.
    Style inheritedBy(const Style& style) const;
    const ListLevel* listLevelOf(const ParagraphFormat& resolved) const;

    // Changes with any style.
    std::uint64_t revision() const { return m_revision; }
    void exchange(const Style& style, Style& definition);

private:
    CharacterFormat defaultCharacters() const;
    ParagraphFormat defaultParagraph() const;
    template <class Format>
    void overlayStyle(Format& format, const Style* style, Format Style::* part) const;

    std::deque<Style> m_styles;
    std::unordered_map<std::string, Style*> m_byId;
    const Style* m_default = nullptr;
    std::uint64_t m_revision = 0;
};

} // namespace Writer
