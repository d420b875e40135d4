#pragma once

#include "addin/document/IDocument.h"
#include "citation/FormatResult.h"

namespace WT {

// A style of notes has each group of citations of the main text, those side by side, in a footnote of its
// own, made where the group stood, unless it stands in another field's result, where no note can be; a style
// that cites in the text takes citations out of a footnote that holds nothing else, into the place of its
// mark, once footnotes have been made so. Citations of the form "Smith (2000)", and those that show nothing,
// stay in the text, and notes that the user wrote stay notes.

// Whether any citation stands where the style wouldn't have it.
bool HasMisplacedCitations(IDocument& document, CitationPlace place);
// Moves those, which there must be, as one undo step, or within the step under way. The caret that stood
// behind a citation stands behind it, or its note's mark, after.
void PlaceCitations(IDocument& document, CitationPlace place);
// Where citations have been moved into notes, the citation that ends the note whose mark the caret stands
// right behind, as it does once the citation cited there went into its note: those cited at that place join
// it, as those cited beside a citation in the text do. Null elsewhere.
CitationPtr CitationOfNoteBehind(IDocument& document);

} // namespace WT
