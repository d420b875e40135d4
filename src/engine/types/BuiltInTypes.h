#pragma once

#include "services/IRefTypeService.h"

#include <map>

namespace Engine {

// What content/reftypes/ReferenceTypes.ini says; that file explains its form.
struct BuiltInTypes {
    std::vector<Quillmark::ReferenceType> types; // Generic comes first.
    std::map<std::string, std::vector<Quillmark::FieldLabel>, std::less<>> lists;

    // Throws CannotInitialize, and logs the entry, when one names no field.
    static BuiltInTypes Parse(std::string_view source);
};

// Gives a field its label in a type, at its place in Generic's order. An empty label takes it out.
void SetLabel(Quillmark::ReferenceType& type, const Quillmark::ReferenceType& generic, Field field,
              std::string_view label);

} // namespace Engine
