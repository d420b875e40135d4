#pragma once

#include "addin/document/IDocument.h"

// The citation fields that begin in the selection or, if none does, the one in which it lies.
std::vector<WT::CitationPtr> GetSelectedCitations(WT::IDocument& document);
// The one that holds the whole selection; null for none. A caret that only touches a field is outside it.
WT::CitationPtr GetEnclosingCitation(WT::IDocument& document);
// What the selected fields hold.
std::vector<WT::Citation> GetSelectedFormattedCitations(WT::IDocument& document);
// The selected text as a search; empty when it is too long for one.
std::wstring GetQueryFromSelection(WT::IDocument& document);
