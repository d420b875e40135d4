#pragma once

#include "addin/document/IDocument.h"
#include "citation/IServer.h"

#include <functional>

// The same work, asked for from the library's side or from the document's.
enum class ImportType { Import, Export };

struct LibraryChoice {
    WT::ImportMode mode;
    std::wstring path;
};

// Adds the document's embedded records to the library that `chooseLibrary` answers with, unless it answers
// with none, and makes the citations cite them there.
void DoExportCitations(const WT::DocumentPtr& document, ImportType type,
                       const std::function<std::optional<LibraryChoice>()>& chooseLibrary);
