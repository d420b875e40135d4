#pragma once

// Convert to Unformatted Citations: those in the selection, or with only a caret all, and the bibliographies
// are removed then.
void DoUnformatCitations();
// Convert to Plain Text, in a copy of the document where one can be made.
void DoRemoveFieldCodes();
