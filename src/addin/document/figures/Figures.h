#pragma once

#include "addin/document/IDocument.h"
#include "citation/Figure.h"

#include <span>

// Cites each figure behind the selection, as "(Figure 1)", and adds those that the document lacks: figures
// first, then tables. When the user cancels, those inserted so far stay.
void DoInsertFigures(WT::IDocument& document, std::span<const WT::Figure> figures,
                     const WT::FigureLayoutSpec& layout);

enum class RebuildCaptions : bool { No, Yes };

// Deletes the figures that nothing cites, puts the others where the layout wants them, and renumbers them.
void FormatFigures(WT::IDocument& document, const WT::FigureLayoutSpec& layout,
                   RebuildCaptions rebuildCaptions);

bool HasFigureFields(WT::IDocument& document);
// Leaves figures, their lists and the references to them as ordinary text.
void UnlinkFigures(WT::IDocument& document);
