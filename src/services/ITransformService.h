#pragma once

#include "services/IBase.h"

#include "services/FieldID.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// Small text services that depend on how the engine reads names and sorts.
class ITransformService : public Orvane::IBase {
public:
    struct SortLocale {
        std::string id;
        std::string name;
    };

    // One line of a name field as lists and window titles show it: the surname.
    virtual std::string GetLastName(std::string_view name) const = 0;
    virtual std::vector<SortLocale> GetSortLocales() const = 0;
    // A field's term in the form that lists keep it, such as a name as "Surname, Given"; none when the text
    // stands as it is.
    virtual std::optional<std::string> TransformTermText(Field field, std::string_view text) const = 0;
};

} // namespace Quillmark
