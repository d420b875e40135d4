#pragma once

#include "services/FilterParameter.h"
#include "services/IBase.h"
#include "services/Status.h"

#include <cstdlib>
#include <string>

namespace Quillmark {

// An import filter or a connection: a map from (parameter id, modifier) to text. Numbers are decimal text.
class IFilter : public Orvane::IBase {
public:
    // NoProperty for one that is not set, and so past the last row of a list.
    virtual Status GetParameter(FilterParameter id, std::uint32_t modifier, std::string& value) const = 0;
    // An empty value unsets it.
    virtual Status SetParameter(FilterParameter id, std::uint32_t modifier, std::string_view value) = 0;

    // Empty, or 0, for one that is not set.
    std::string text(FilterParameter id, std::uint32_t modifier = 0) const
    {
        std::string value;
        return GetParameter(id, modifier, value) == Status::Ok ? value : std::string();
    }
    int number(FilterParameter id, std::uint32_t modifier = 0) const
    {
        return static_cast<int>(std::strtol(text(id, modifier).c_str(), nullptr, 10));
    }
};

} // namespace Quillmark
