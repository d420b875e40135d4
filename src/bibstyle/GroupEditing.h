#pragma once

#include "bibstyle/GroupRec.h"

// Small operations on the groups of templates.
namespace Orvane {

// Null when no group prints the field.
const GroupRec* FindGroup(const Groups& groups, int fieldId);
// The groups kept under a local type number; empty when there are none.
const Groups& GroupsOf(const TemplateMap& templates, int localRefType);
// The template that a type uses: its own, or else Generic's.
const Groups& TemplateFor(const TemplateMap& templates, RefType type);

// Takes the last four backquotes out of the text, and notes their positions, counted from 1.
void HideQuotes(CStyledString& text, QuotePositions& positions);
CStyledString ShowQuotes(CStyledString text, const QuotePositions& positions);

// The first group of `from`, made to print `to` in the plain style; empty when there is none.
Groups SubstituteField(const Groups& groups, int from, int to);
// Fits a group that is moved into another template: it begins with a comma and keeps only its brackets.
void FixSeparatingPunctuation(GroupRec& group);

} // namespace Orvane
