#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillmark {

// An import filter or a connection: a map from (parameter id, modifier) to text. Numbers are decimal text.
class IFilter : public Orvane::IBase {
public:
    virtual Status GetParameter(int id, std::uint32_t modifier, std::string& value) const = 0;
    virtual Status SetParameter(int id, std::uint32_t modifier, std::string_view value) = 0;
};

} // namespace Quillmark
