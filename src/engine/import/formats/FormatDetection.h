#pragma once

#include "engine/import/files/FilterFile.h"
#include "services/IImportService.h"

// Which reader a file needs.
namespace Engine {

struct ImportFormat {
    Quillmark::ImportOption option; // Library, Xml, TabDelimited or Filter.
    CBasePtr<FilterFile> filter = {};
};

// For any option but Detect. Throws a TranslationError when the filter is missing.
ImportFormat FormatOfOption(Quillmark::ImportOption option, const std::string& filterPathOrName);
// The built-in formats first, then the filters that have a signature. Nothing when none fits.
std::optional<ImportFormat> DetectFormat(const CPath& file, std::string_view translation);

} // namespace Engine
