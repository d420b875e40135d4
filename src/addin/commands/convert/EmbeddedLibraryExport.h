#pragma once

// Adds the document's embedded records to a library that the user chooses, and makes the citations cite them
// there. It is the same work whether it is asked for from the document's side or from the library's.
void DoExportEmbeddedLibrary();
void DoImportEmbeddedLibrary();
