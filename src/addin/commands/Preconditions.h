#pragma once

#include "addin/document/IDocument.h"
#include "citation/IServer.h"

// What commands check first. Those that answer no bool end the command when the check fails.

// Answers with it.
WT::DocumentPtr ValidateActiveDocument();
// A server that is busy, or waits for the user, is brought to the front.
void ValidateQuillmark();
// With none open, the user is asked for one. False when that was declined.
bool ValidateOpenLibraries(WT::IServer& server);
