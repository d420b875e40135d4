#pragma once

#include "citation/Figure.h"
#include "wordapi/Word.h"

// Whether figures of that type stand in the text, and not in a list at the end.
constexpr bool IsInline(WT::FigureTypes type, const WT::FigureLayoutSpec& layout)
{
    return (type == WT::FigureTypes::Table ? layout.TablePlacement : layout.FigurePlacement) == 0;
}

constexpr Word::CaptionLabel GetCaptionType(WT::FigureTypes type)
{
    return type == WT::FigureTypes::Table ? Word::CaptionLabel::Table : Word::CaptionLabel::Figure;
}

// What follows label and number.
std::wstring MakeCaption(const WT::Figure& figure, const WT::FigureLayoutSpec& layout);
// For a figure field that holds its shape in a paragraph, and no caption.
void InsertCaption(const Word::FieldPtr& field, const WT::Figure& figure, const WT::FigureLayoutSpec& layout);
// Leaves a field alone whose shape, number or description can't be found.
void RebuildCaption(const Word::DocumentPtr& document, const Word::FieldPtr& field, WT::FigureTypes type,
                    const WT::FigureLayoutSpec& layout);

// The place of the figure's caption among all of its label, the user's own included, from 1; 0 for none.
int FindCaptionID(const Word::DocumentPtr& document, const Word::FieldPtr& field, WT::FigureTypes type);
