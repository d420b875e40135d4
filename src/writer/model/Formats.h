#pragma once

#include "wordapi/Constants.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Writer {

// In both formats, what is not set comes from the styles, and `kept` is the markup that the format was read
// from: it holds whatever we have no member for. Lengths are in points.

enum class Script { Baseline, Superscript, Subscript };

struct CharacterFormat {
    std::string style; // An id.
    std::optional<std::wstring> font;
    std::optional<float> size;
    std::optional<bool> bold, italic, underline, struck, smallCaps, allCaps, hidden, noProofing;
    std::optional<Script> script;
    std::optional<std::uint32_t> colour; // 0xRRGGBB, or kAutomaticColour.
    std::string kept;

    static constexpr std::uint32_t kAutomaticColour = 0xFF000000;

    // Takes over what `over` sets.
    void overlay(const CharacterFormat& over);
    // The same, but sets nothing that would be `inherited` anyway.
    void impose(const CharacterFormat& wanted, const CharacterFormat& inherited);
    bool operator==(const CharacterFormat&) const = default;
};

struct LineSpacing {
    enum class Rule { Multiple, AtLeast, Exactly };

    float points = Word::LinesToPoints(1);
    Rule rule = Rule::Multiple;

    bool operator==(const LineSpacing&) const = default;
};

struct ParagraphFormat {
    std::string style;
    std::optional<Word::Alignment> alignment;
    std::optional<float> leftIndent, rightIndent, firstLineIndent, spaceBefore, spaceAfter;
    std::optional<LineSpacing> lineSpacing;
    std::optional<bool> pageBreakBefore;
    std::optional<int> list, listLevel;
    std::string kept;

    void overlay(const ParagraphFormat& over);
    void impose(const ParagraphFormat& wanted, const ParagraphFormat& inherited);
    bool operator==(const ParagraphFormat&) const = default;
};

// Formats are shared, and replaced instead of changed. Neither is ever null.
using CharacterFormatPtr = std::shared_ptr<const CharacterFormat>;
using ParagraphFormatPtr = std::shared_ptr<const ParagraphFormat>;

const CharacterFormatPtr& PlainCharacters();
const ParagraphFormatPtr& PlainParagraph();

} // namespace Writer
