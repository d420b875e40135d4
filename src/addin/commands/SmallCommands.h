#pragma once

void DoGotoQuillmark();
void DoHelp();
void DoPromo();
// Sends the document's cited records to the journal-matching service and opens its suggestions.
void DoVenuefit();
