/*
 * Builds, replaces and counts the captions that stand beside the picture in a figure field's
 * result. InsertCaption lets the word processor add label and number, writes the text from
 * MakeCaption behind the number and then sets the spacing. RebuildCaption reads the figure back
 * from the field's code, takes the old caption out and calls InsertCaption again, carrying over
 * the bookmarks on the number, since cross-references depend on them. A caption is found by the
 * first SEQ field in the result, which FindCaptionID also uses to tell its place in the document.
 */
#include "addin/document/figures/Captions.h"

#include "addin/document/Fields.h"
#include "addin/document/figures/SavedBookmarks.h"
#include "citation/xml/CitationXml.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"

#include <sstream>

using WT::FigureTypes;

namespace {

// Null unless there is exactly one.
Word::RangePtr shapeIn(const Word::FieldPtr& field)
{
    const Word::InlineShapesPtr shapes = field->Result()->InlineShapes();
    return shapes->Count() == 1 ? shapes->First()->Range() : nullptr;
}

Word::FieldPtr GetSEQField(const Word::RangePtr& range)
{
    for (const Word::FieldPtr& field : range->Fields()->Items()) {
        if (field->Type() == Word::FieldType::Sequence)
            return field;
    }
    return nullptr;
}

bool countsLabel(const Word::FieldPtr& field, FigureTypes type)
{
    if (field->Type() != Word::FieldType::Sequence)
        return false;
    std::wstring keyword, label;
    // A code such as SEQ "Table" \* ARABIC splits at the blanks; the second word, without its
    // quotes, is the label.
    std::wistringstream(field->Code()->Text()) >> keyword >> label;
    std::erase(label, L'"');
    return Orvane::EqualsIgnoringCase(label, type == FigureTypes::Table ? L"Table" : L"Figure");
}

void ApplyLineSpacing(const Word::RangePtr& first, const Word::RangePtr& last, FigureTypes type,
                      const WT::FigureLayoutSpec& layout)
{
    // Paragraph formatting set by hand goes first, so that the gaps are added to what the styles
    // give and don't pile up each time the layout is applied.
    RangeAt(first, first->Start(), last->End())->Paragraphs()->Reset();
    const Word::ParagraphFormatPtr top = StartOf(first)->ParagraphFormat(),
                                   bottom = EndOf(last)->ParagraphFormat();
    const bool inText = IsInline(type, layout);
    // In a list at the end, a page break takes the place of the gaps.
    if (!inText && layout.PageBreak)
        return top->SetPageBreakBefore(true);
    const float gap =
        Word::LinesToPoints(static_cast<float>(inText ? layout.SepFromText : layout.SepBetween));
    top->SetSpaceBefore(top->SpaceBefore() + gap);
    bottom->SetSpaceAfter(bottom->SpaceAfter() + gap);
}

void removeCaption(const Word::DocumentPtr& document, const Word::FieldPtr& field)
{
    const std::wstring captionStyle = document->Styles()->Item(Word::BuiltinStyle::Caption)->NameLocal();
    for (const Word::ParagraphPtr& paragraph : field->Result()->Paragraphs()->Items()) {
        // A paragraph can reach beyond the field, so it is cut to the part inside; otherwise text
        // before or after the figure would go too. The result is asked for again each time, as
        // every deletion shortens it.
        const Word::RangePtr text = paragraph->Range(), result = field->Result();
        text->SetRange(std::max(text->Start(), result->Start()), std::min(text->End(), result->End()));
        // The picture's paragraph always stays. Another one goes if it has the caption style or
        // holds a number, so a caption that was given a different style is still found.
        if (text->InlineShapes()->Count() == 0 &&
            (paragraph->Style()->NameLocal() == captionStyle || GetSEQField(text)))
            text->Delete();
    }
}

} // namespace

std::wstring MakeCaption(const WT::Figure& figure, const WT::FigureLayoutSpec& layout)
{
    std::wstring text = layout.PeriodAfterLabel ? L"." : L"";
    if (figure.Caption.empty())
        return text;
    const bool isApart =
        figure.Type == FigureTypes::Table ? layout.TableSeparateLines : layout.FigureSeparateLines;
    // With both periods and no separate lines, "Sales" becomes ". Sales.", while "Why?" gets no
    // further stop at its end.
    text += (isApart ? Word::kParagraphMark : L' ') + figure.Caption.text();
    if (layout.PeriodAfterCaption && std::wstring_view(L".?!").find(text.back()) == text.npos)
        text += L'.';
    return text;
}

void InsertCaption(const Word::FieldPtr& field, const WT::Figure& figure, const WT::FigureLayoutSpec& layout)
{
    const Word::CaptionLabel label = GetCaptionType(figure.Type);
    const bool isBelow = figure.Type == FigureTypes::Table ? layout.TableCaption : layout.FigureCaption;
    if (isBelow) {
        shapeIn(field)->InsertCaption(label);
    } else {
        // Captions are only ever added below a paragraph, so one stands in front for the moment.
        const Word::RangePtr above = StartOf(shapeIn(field));
        above->InsertParagraph();
        above->InsertCaption(label);
        above->Delete();
    }

    // The empty range behind the number grows with the text set in it. It then starts in the
    // number's paragraph and ends in the last one of the caption, which is what the spacing needs.
    const Word::RangePtr caption = EndOf(MakeFieldRange(GetSEQField(field->Result())));
    caption->SetText(MakeCaption(figure, layout));
    const Word::RangePtr shape = shapeIn(field);
    // The upper range has to come first: the space before goes to its first paragraph, the space
    // after to the last paragraph of the lower one.
    ApplyLineSpacing(isBelow ? shape : caption, isBelow ? caption : shape, figure.Type, layout);
}

void RebuildCaption(const Word::DocumentPtr& document, const Word::FieldPtr& field, FigureTypes type,
                    const WT::FigureLayoutSpec& layout)
{
    // A number in the same paragraph as the picture rules out a rebuild: removeCaption keeps
    // paragraphs with pictures, so the old caption would remain next to the new one.
    const Word::FieldPtr number = GetSEQField(field->Result());
    WT::Figure figure;
    if (!number || !shapeIn(field) ||
        number->Result()->Paragraphs()->First()->Range()->InlineShapes()->Count() > 0 ||
        !WT::LoadXML(Common::ToUTF8(field->Code()->Text().substr(GetFigureTag(type).size())), figure))
        return;
    figure.Type = type;

    number->Update(); // The new one must have as many digits, or the bookmarks would end elsewhere.
    // A bookmark over label and number begins before the number's result, so `within` is the whole
    // field and the saved offset may be negative.
    const SavedBookmarks bookmarks(number->Result(), field->Result());
    removeCaption(document, field);
    InsertCaption(field, figure, layout);
    bookmarks.RestoreBookmarks(GetSEQField(field->Result())->Result());
}

int FindCaptionID(const Word::DocumentPtr& document, const Word::FieldPtr& field, FigureTypes type)
{
    std::vector<Word::FieldPtr> numbers = document->Fields()->Items();
    // The document's own field collection covers the main text, so a figure in a note gets 0. So
    // does one without a number, whose null matches nothing. Among Table, Figure, Figure, the last
    // one is at place 2 of its label.
    std::erase_if(numbers, [&](const auto& number) { return !countsLabel(number, type); });
    const auto own = std::ranges::find(numbers, GetSEQField(field->Result()));
    return own == numbers.end() ? 0 : static_cast<int>(own - numbers.begin()) + 1;
}
