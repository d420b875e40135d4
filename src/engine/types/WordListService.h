#pragma once

#include "services/IWordListService.h"

namespace Engine {

// Keeps each list that the user has changed in a text file of its own, one entry to a line.
class WordListService final : public CBaseObject<Quillmark::IWordListService> {
public:
    std::vector<std::string> GetWords(List list) const override;
    std::vector<std::string> GetDefaultWords(List list) const override;
    Status SetWords(List list, std::span<const std::string> words) override;
};

} // namespace Engine
