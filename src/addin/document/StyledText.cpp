/*
 * Writes styled text into a Word range in two passes: the whole string goes in as plain text under
 * one base font, then the runs whose style differs from the default get fonts of their own. Both
 * entry points end in applyRuns, which counts on the range spanning exactly the text just set. Its
 * font cache lives for one call, so runs of equal style share a font object.
 */
#include "addin/document/StyledText.h"

#include <algorithm>

namespace {

// One font for each distinct run style.
class CFontMap {
public:
    explicit CFontMap(Word::FontPtr base) : m_base(std::move(base)) {}

    Word::FontPtr GetFont(const TextStyle& style)
    {
        const auto known = std::ranges::find(m_fonts, style, &Entry::first);
        return known != m_fonts.end() ? known->second : m_fonts.emplace_back(style, makeFont(style)).second;
    }

private:
    using Entry = std::pair<TextStyle, Word::FontPtr>;

    Word::FontPtr makeFont(const TextStyle& style) const
    {
        // Superscript comes last, to hold over subscript.
        constexpr std::pair<std::uint16_t, void (Word::Font::*)(bool)> kFaces[] = {
            {Face::Bold, &Word::Font::SetBold},           {Face::Italic, &Word::Font::SetItalic},
            {Face::Underline, &Word::Font::SetUnderline}, {Face::SmallCaps, &Word::Font::SetSmallCaps},
            {Face::Subscript, &Word::Font::SetSubscript}, {Face::Superscript, &Word::Font::SetSuperscript},
        };
        // A copy, so that what one run's style sets doesn't reach the base font and through it the
        // other runs.
        const Word::FontPtr font = m_base->Duplicate();
        if (!style.font.empty())
            font->SetName(style.font.text());
        if (style.size != 0)
            font->SetSize(style.size);
        for (const auto& [face, set] : kFaces) {
            if (style.face & face)
                (font.get()->*set)(true);
        }
        return font;
    }

    Word::FontPtr m_base;
    std::vector<Entry> m_fonts;
};

void applyRuns(const Word::RangePtr& range, const CStyledString& text, const Word::FontPtr& baseFont)
{
    CFontMap fonts(baseFont);
    const Word::RangePtr span = range->Duplicate();
    // Positions come from run lengths alone: from 100 on, runs of 5, 3 and 4 characters make the
    // second one span 105 to 108. Plain runs are left as they are but still counted.
    int position = range->Start();
    for (const CStyleRunElement& run : text.runs()) {
        if (run.style != TextStyle()) {
            span->SetRange(position, position + run.length);
            span->SetFont(fonts.GetFont(run.style));
        }
        position += run.length;
    }
}

} // namespace

void InsertStyledText(const Word::RangePtr& range, const CStyledString& text, const Word::FontPtr& baseFont)
{
    range->SetText(text.text());
    if (text.empty())
        return;
    range->SetFont(baseFont);
    applyRuns(range, text, baseFont);
}

void InsertStyledParagraphs(const Word::RangePtr& range, const CStyledString& text,
                            const Word::StylePtr& style)
{
    range->SetText(text.text());
    if (text.empty())
        return;
    // Direct formatting left over from the replaced text would otherwise hide the style's font.
    range->Font()->Reset();
    range->SetStyle(style);
    applyRuns(range, text, style->Font());
}
