/*
 * Puts filter translation behind the service interface, adding no fields, so one call leaves
 * nothing here for the next.
 */
#pragma once

#include "services/IImportService.h"

namespace Engine {

class ImportService final : public CBaseObject<Quillmark::IImportService> {
public:
    Status TranslateBuffer(std::string_view bytes, const Quillmark::IFilter& filter,
                           std::string_view translation, std::string& recordsXml) override;
};

} // namespace Engine
