/*
 * Looks up or creates the named paragraph styles that a bibliography uses. The four getters go
 * through styleNamed, which runs its initializer just for a style it has added, so formatting set
 * there is a starting value that the user may change. The title and list getters then impose the
 * layout's font on whichever style they got, the list getter its line spacing too.
 */
#include "addin/document/BibliographyStyles.h"

namespace {

constexpr float kSpaceAroundCategory = 6;

Word::StylePtr styleNamed(const Word::DocumentPtr& document, std::wstring_view name,
                          const std::function<void(const Word::StylePtr&)>& initialize)
{
    const Word::StylesPtr styles = document->Styles();
    if (styles->Exists(name))
        return styles->Item(name);
    const Word::StylePtr normal = styles->Item(Word::BuiltinStyle::Normal);
    const Word::StylePtr style = styles->Add(name);
    // The base is set before initialize runs, so what initialize sets lies on top of Normal, and
    // what it leaves alone follows Normal.
    style->SetBaseStyle(normal);
    style->SetAutomaticallyUpdate(normal->AutomaticallyUpdate());
    style->SetHidden(false);
    initialize(style);
    return style;
}

void imposeFont(const Word::StylePtr& style, const WT::LayoutSpec& layout)
{
    // Name and size are compared first, so a style that already matches isn't written to.
    const Word::FontPtr font = style->Font();
    if (font->Name() != layout.FontName)
        font->SetName(layout.FontName);
    if (const auto size = static_cast<float>(layout.FontSize); font->Size() != size)
        font->SetSize(size);
}

Word::StylePtr categoryStyle(const Word::DocumentPtr& document, std::wstring_view name,
                             Word::Alignment alignment)
{
    return styleNamed(document, name, [&](const Word::StylePtr& style) {
        style->Font()->SetBold(true);
        style->ParagraphFormat()->SetSpaceBefore(kSpaceAroundCategory);
        style->ParagraphFormat()->SetSpaceAfter(kSpaceAroundCategory);
        style->ParagraphFormat()->SetAlignment(alignment);
    });
}

} // namespace

Word::StylePtr GetBibliographyTitleStyle(const Word::DocumentPtr& document, const WT::LayoutSpec& layout)
{
    const Word::StylePtr style = styleNamed(document, L"Quillmark Bibliography Title", [](const auto& made) {
        made->ParagraphFormat()->SetAlignment(Word::Alignment::Center);
        made->ParagraphFormat()->SetSpaceAfter(0);
    });
    imposeFont(style, layout);
    return style;
}

Word::StylePtr GetBibliographyStyle(const Word::DocumentPtr& document, const Word::RangePtr& list,
                                    const WT::LayoutSpec& layout)
{
    const Word::StylePtr style = styleNamed(document, L"Quillmark Bibliography", [&](const auto& made) {
        const Word::ParagraphsPtr paragraphs = list->Paragraphs();
        // Takes the alignment of the last paragraph but one: of 5 paragraphs, item 4. Items count
        // from 1, so for a single paragraph max turns the index 0 into 1.
        made->ParagraphFormat()->SetAlignment(
            paragraphs->Item(std::max(paragraphs->Count() - 1, 1))->Format()->Alignment());
        // The layout's space after an entry parts the entries. The paragraphs of one, as an annotation
        // under its reference, stand together, where the text's own spacing would part them more.
        made->ParagraphFormat()->SetSpaceBefore(0);
        made->ParagraphFormat()->SetSpaceAfter(0);
    });
    imposeFont(style, layout);
    // LineSpacing counts half lines above single: 0 gives 1 line, 1 gives 1.5 and 2 gives 2, which
    // come to 12, 18 and 24 points.
    const float spacing = Word::LinesToPoints(static_cast<float>(layout.LineSpacing + 2) / 2);
    if (style->ParagraphFormat()->LineSpacing() != spacing)
        style->ParagraphFormat()->SetLineSpacing(spacing);
    return style;
}

Word::StylePtr GetCategoryTitleStyle(const Word::DocumentPtr& document)
{
    return categoryStyle(document, L"Quillmark Category Title", Word::Alignment::Center);
}

Word::StylePtr GetCategoryHeadingStyle(const Word::DocumentPtr& document)
{
    return categoryStyle(document, L"Quillmark Category Heading", Word::Alignment::Left);
}
