#pragma once

// Serves the window between a change of many references and what follows it, the summary and the list shown
// again, as the summary's alert does while it waits for the user: answered at once, as a script's is, the two
// held the window in one turn (65 ms at a million). Commands and the user's input wait meanwhile.
void ServeWindowAfterChange();
