#pragma once

#include "services/IImportService.h"

namespace Engine {

// Joins the reader that a format needs to an ImportRun.
class ImportExtension final : public CBaseObject<Quillmark::IImportExtension> {
public:
    Status ImportFile(const Source& source, OVServices::IDatabase& into,
                      Quillmark::DuplicateHandling duplicates, OVServices::IProgress* progress,
                      Result& result) override;
    Status ImportXml(std::string_view recordsXml, OVServices::IDatabase& into,
                     Quillmark::DuplicateHandling duplicates, OVServices::IProgress* progress,
                     Result& result) override;
};

} // namespace Engine
