#pragma once

#include <string_view>

void DoFindCitations();
// Of the references selected in the server. Each asks before it leaves any out.
void DoInsertSelectedCitations();
// With the records that the desktop application's command carries (IServer::GetSelectedRefs), one more than
// a group holds where more were selected.
void DoInsertSelectedCitationsFromQM(std::wstring_view chosen);
void DoInsertNote();
void DoInsertFigure();
