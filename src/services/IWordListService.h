#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <span>
#include <string>
#include <vector>

namespace Quillmark {

// The user's lists of words that sorting skips and that changing case leaves alone.
class IWordListService : public Orvane::IBase {
public:
    enum class List { ChangeCase, AuthorStopWords, TitleStopWords };

    virtual std::vector<std::string> GetWords(List list) const = 0;
    virtual std::vector<std::string> GetDefaultWords(List list) const = 0;
    virtual Status SetWords(List list, std::span<const std::string> words) = 0;
};

} // namespace Quillmark
