#pragma once

#include "services/ITransformService.h"

namespace Engine {

// Names as PersonName reads them, and the languages that ICU can collate.
class TransformService final : public CBaseObject<Quillmark::ITransformService> {
public:
    std::string GetLastName(std::string_view name) const override;
    std::vector<SortLocale> GetSortLocales() const override;
    std::optional<std::string> TransformTermText(Field field, std::string_view text) const override;
};

} // namespace Engine
