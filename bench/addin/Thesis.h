#pragma once

#include "citation/Citation.h"
#include "foundation/files/CPath.h"

#include <functional>

namespace Writer {
class WordProcessor;
}

// A thesis as its writer has it the night before it is due, made the same each time: 300 pages (150,000
// words) in 10 chapters under headings, 1,500 citations of 400 works spread over the library, in a paragraph
// each, of which every tenth cites two works and every third the pages; 60 footnotes of the writer's own,
// two with a citation of their own, and a figure with its caption in each chapter. The citations are
// temporary ones, which the add-in makes fields of as it formats.
namespace Thesis {

constexpr int kCitations = 1'500;
constexpr int kWorks = 400;
constexpr int kOwnNotes = 60;

// The citation of a record, as the server resolves "#number".
using Resolve = std::function<WT::Citation(int recordNumber)>;

// Of a library of `records`, into the folder as thesis.docx, whose path it returns, with its figure's
// picture.
CPath Write(Writer::WordProcessor& processor, const Resolve& resolve, int records, const CPath& folder);

} // namespace Thesis
