#pragma once

#include "bibstyle/BibStyleRec.h"

// What a style gets for the settings that it doesn't state, made from those that it does.
namespace Orvane {

// All four, switched off.
FieldSubstitutions MakeDefaultFieldSubstiutions(const TemplateMap& templates);

// The "Author (Year)" form of a citation template.
Groups MakeSecondaryTemplate(Groups citation);

// With "and" for "&".
CStyledString MakeInTextSeparator(CStyledString beforeLast);

// The repeated-reference text, followed by the volume and cited pages as the footnotes print them.
Groups MakeRepeatedReferenceGroups(const BibStyleRec& style);

// The author, the cited pages and the literal text of a footnote template.
Groups MakeDefaultShortTemplate(Groups fullForm, bool keepTitle);

} // namespace Orvane
