#pragma once

#include "foundation/text/CStyledString.h"

namespace WT {

enum class FigureTypes { Figure = 0, Table = 1 };

// The figure or table of a record.
struct Figure {
    std::wstring Description; // The <FIGURE> element that a figure field keeps.
    std::wstring Image;       // A file's path.
    CStyledString Caption;
    FigureTypes Type = FigureTypes::Figure;

    bool operator==(const Figure&) const = default;
};

// How an output style places figures and tables. Apart from the two distances, each is on when not 0.
struct FigureLayoutSpec {
    int PeriodAfterLabel = 0;
    int PeriodAfterCaption = 0;
    int SepFromText = 0;         // Lines around a figure in the text.
    int SepBetween = 0;          // Lines around one in the list at the end.
    int PageBreak = 0;           // In that list, each starts a page.
    int FigurePlacement = 0;     // Figures go to the list at the end.
    int FigureCaption = 0;       // The caption stands below.
    int FigureSeparateLines = 0; // Its text is a paragraph apart from label and number.
    int TablePlacement = 0;
    int TableCaption = 0;
    int TableSeparateLines = 0;

    bool operator==(const FigureLayoutSpec&) const = default;
};

} // namespace WT
