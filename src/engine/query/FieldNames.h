#pragma once

#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <map>
#include <string>
#include <string_view>

// What searching and sorting ask of the table of reference types. For the main thread.
namespace Engine {

bool IsSearchable(Field field);
// The field that a search names, in any letter case and by any type's label. Throws NotFound.
Field FieldNamed(std::string_view name);
// Without the mark of a hidden type; empty for an unknown one.
std::string TypeName(RefType type);

// A copy of the types' names, which other threads may read.
class TypeNames {
public:
    TypeNames();
    std::string_view of(RefType type) const;

private:
    std::map<RefType, std::string> m_names;
};

} // namespace Engine
