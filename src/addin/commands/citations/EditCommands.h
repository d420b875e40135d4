#pragma once

#include "citation/CitationFormat.h"

#include <optional>

// Edit & Manage Citations.
void DoEditCitations();
// Opens the records that the selection cites, in the server.
void DoEditLibraryReferences();

// For the context menu.
bool HasSelectedCitations();
// None unless exactly one citation is selected.
std::optional<CitationFormat> GetSelectedFormat();
// Leaves a group of several as it is.
void DoSetFormatting(CitationFormat format);
// Turns one of the two over, as the online library's menu does.
enum class CitationPart { Author, Year };
void DoToggleFormatting(CitationPart excluded);
