#pragma once

#include "addin/document/IDocument.h"

// The checks of live formatting. Each does nothing when the document's settings have it off or the online
// library is the one cited from, and answers whether the document has to be formatted.

// Converts the temporary citations just before the caret.
bool QuickScan(const WT::DocumentPtr& document);
// Looks for citations that were added, removed, moved or typed into.
bool ScanChanges(const WT::DocumentPtr& document);
// Converts all temporary citations, if the story with the caret has any.
bool FullScan(const WT::DocumentPtr& document);
