#pragma once

#include "wordapi/Word.h"

// The word processor that has loaded the add-in; null before the start and after the end.
extern Word::ApplicationPtr gWordApp;

// Whether there is an active document, neither read-only nor protected.
bool isEditableDocument();
// The major version.
int GetWordVersion(Word::Application& application);
// The style that was last formatted with, else the server's current one.
std::wstring GetDefaultOutputStyle();
