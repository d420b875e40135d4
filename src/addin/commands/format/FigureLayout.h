#pragma once

#include "addin/document/IDocument.h"
#include "citation/Figure.h"

// That of the document's output style; none when the server has no figures.
std::optional<WT::FigureLayoutSpec> GetFigureLayout(const WT::DocumentPtr& document);
// Lays the figures out anew and rebuilds their captions.
void DoFormatFigures(const WT::DocumentPtr& document);
// The same for the active document, as a command.
void DoUpdateFigures();
