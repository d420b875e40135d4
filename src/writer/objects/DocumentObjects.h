/*
 * Makes the collections of an open document's stories and variables.
 */
#pragma once

#include "writer/objects/OpenDocument.h"

namespace Writer {

Word::StoryRangesPtr MakeStoryRanges(OpenDocumentPtr document);
Word::VariablesPtr MakeVariables(OpenDocumentPtr document);

} // namespace Writer
