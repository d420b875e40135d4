#pragma once

void DoFindCitations();
// Of the references selected in the server. The user's own command asks before it leaves any out.
void DoInsertSelectedCitations();
void DoInsertSelectedCitationsFromQM();
void DoInsertNote();
void DoInsertFigure();
