#pragma once

#include "bibstyle/BibStyleRec.h"
#include "foundation/search/SortSpec.h"

#include <QString>

#include <vector>

// The orders that a style offers for the works of a citation or of its bibliography: a few fixed ones, and
// in the last row the user's own, of up to five fields.
namespace StyleSortOrders {

enum class Part { Citation, Bibliography };

inline constexpr int kCustomRow = 5;

// The titles of the rows, the user's own last, string keys.
std::vector<const char*> RowTitles(Part part);
// The row that the order is; `own` holds the fields and locale of the user's own, and is empty for a fixed
// order.
int RowOf(const Orvane::StyleSortRec& sort, Part part, SortSpec& own);
// Sets the order of a row; the user's own takes the fields and locale of `own`.
void SetRow(Orvane::StyleSortRec& sort, int row, Part part, const SortSpec& own);
// The names of the fields of an own order, one a line, joined by plus signs.
QString KeyNames(const SortSpec& own);

} // namespace StyleSortOrders
