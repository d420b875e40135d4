#pragma once

#include "engine/types/BuiltInTypes.h"

namespace Engine {

// The built-in reference types with the user's changes, which are kept in RefTypeTable.xml. That file holds
// only the changed types, so the others follow new releases; an exported one holds them all.
class RefTypeService final : public CBaseObject<Quillmark::IRefTypeService> {
public:
    explicit RefTypeService(BuiltInTypes builtIn);

    std::span<const Quillmark::ReferenceType> GetReferenceTypes() const override { return m_types; }
    const Quillmark::ReferenceType* GetReferenceType(RefType id) const override;
    const Quillmark::ReferenceType* GetBuiltInType(RefType id) const override;
    Status GetFieldList(std::string_view name, std::vector<Quillmark::FieldLabel>& fields) const override;

    Status SetTypeName(RefType id, std::string_view name) override;
    Status SetFieldLabel(RefType id, Field field, std::string_view label) override;
    Status Load(std::string_view path) override;
    Status Store(std::string_view path) override;

private:
    Quillmark::ReferenceType& typeOf(RefType id);

    const BuiltInTypes m_builtIn;
    std::vector<Quillmark::ReferenceType> m_types; // In the order of the built-in ones.
};

} // namespace Engine
