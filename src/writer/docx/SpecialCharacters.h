#pragma once

#include "writer/docx/XmlTree.h"
#include "writer/model/Piece.h"

namespace Writer {

inline constexpr float kDrawingUnitsPerPoint = 12700;

// The characters of text that the file writes as elements.
struct SpecialCharacter {
    wchar_t character;
    std::string_view element;
    std::string_view type;
};

inline constexpr SpecialCharacter kSpecialCharacters[] = {
    {L'\t', "w:tab"},
    {Word::kLineBreak, "w:br"},
    {Word::kLineBreak, "w:br", "textWrapping"},
    {Word::kLineBreak, "w:cr"},
    {Word::kPageBreak, "w:br", "page"},
    {kNonBreakingHyphen, "w:noBreakHyphen"},
    {kOptionalHyphen, "w:softHyphen"},
};

// 0 for any other element, and for one that says more than a character can.
inline wchar_t SpecialCharacterOf(const XmlElement& element)
{
    for (const SpecialCharacter& special : kSpecialCharacters) {
        if (element.name == special.element && element.attribute("w:type").value_or("") == special.type &&
            element.attributes.size() == (special.type.empty() ? 0 : 1))
            return special.character;
    }
    return 0;
}

} // namespace Writer
