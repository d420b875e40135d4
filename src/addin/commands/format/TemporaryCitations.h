#pragma once

#include "addin/document/Guards.h"
#include "addin/document/IDocument.h"

// Turning temporary citations into fields. Both answer whether they made any, and throw CUserException when
// the user cancels: nothing has changed then, unless the fields were already being written.

bool ConvertTemporaryCitations(const WT::DocumentPtr& document, const std::vector<Word::RangePtr>& searched,
                               WT::UndoName undoName);
// Those of the whole document.
bool ScanUnformatted(const WT::DocumentPtr& document);
