#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/ReferenceTypeID.h"
#include "services/Status.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// A field under the name that a reference type or a field list gives it.
struct FieldLabel {
    Field field;
    std::string label;

    bool operator==(const FieldLabel&) const = default;
};

struct ReferenceType {
    RefType id;
    std::string name;               // Begins with "." when the user has hidden the type.
    std::vector<FieldLabel> fields; // Those that the type uses, in display order. Generic has them all.

    // Empty when the type doesn't use the field.
    std::string_view label(Field field) const
    {
        for (const FieldLabel& entry : fields) {
            if (entry.field == field)
                return entry.label;
        }
        return {};
    }
    bool isHidden() const { return fields.empty() || name.starts_with('.'); }
    bool operator==(const ReferenceType&) const = default;
};

// The table of reference types, as the user has edited it.
class IRefTypeService : public Orvane::IBase {
public:
    // Valid until the table changes.
    virtual std::span<const ReferenceType> GetReferenceTypes() const = 0;
    // Null for an unknown id.
    virtual const ReferenceType* GetReferenceType(RefType id) const = 0;
    virtual const ReferenceType* GetBuiltInType(RefType id) const = 0;
    // The fields of the type of that name, or a list of content/reftypes, such as "Display Fields", "Find",
    // "Sort" or "Find Duplicates Fields".
    virtual Status GetFieldList(std::string_view name, std::vector<FieldLabel>& fields) const = 0;

    virtual Status SetTypeName(RefType id, std::string_view name) = 0;
    // An empty label takes the field out of the type.
    virtual Status SetFieldLabel(RefType id, Field field, std::string_view label) = 0;
    // An empty path means the user's own table.
    virtual Status Load(std::string_view path) = 0;
    virtual Status Store(std::string_view path) = 0;
};

} // namespace Quillmark
