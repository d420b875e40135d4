#pragma once

#include <string_view>

void DoFindCitations();
// Of the references selected in the server. The user's own command asks before it leaves any out.
void DoInsertSelectedCitations();
// With the records that the desktop application's command carries (IServer::GetSelectedRefs).
void DoInsertSelectedCitationsFromQM(std::wstring_view chosen);
void DoInsertNote();
void DoInsertFigure();
