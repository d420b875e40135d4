/*
 * Looks up labels and reference types through the engine's reference-type service and converts the
 * labels from UTF-8. Without the service, lookups end in an empty result or in Generic, so callers
 * need no test of their own.
 */
#include "gateway/FieldNames.h"

#include "foundation/record/QMRecord.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"

using Quillmark::FieldLabel;
using Quillmark::ReferenceType;

namespace {

const ReferenceType* findType(RefType id)
{
    const auto service = GetRefTypeService();
    return service ? service->GetReferenceType(id) : nullptr;
}

} // namespace

std::vector<FieldLabel> GetFieldList(std::string_view list)
{
    std::vector<FieldLabel> fields;
    // On failure a fresh empty list is returned, so entries filled in before the error don't get
    // out.
    if (const auto service = GetRefTypeService();
        !service || service->GetFieldList(list, fields) != Status::Ok)
        return {};
    return fields;
}

std::wstring GetFieldName(Field field, std::string_view list)
{
    const std::vector<FieldLabel> fields = GetFieldList(list);
    const auto found = std::ranges::find(fields, field, &FieldLabel::field);
    return found == fields.end() ? L"" : Common::UTF8ToWide(found->label);
}

std::wstring GetFieldName(Field field, RefType type)
{
    const ReferenceType* found = findType(type);
    return found ? Common::UTF8ToWide(found->label(field)) : L"";
}

RefType getReferenceTypeId(const QMRecord& record)
{
    // findType gives null for an unknown id, hence the test before isHidden.
    const ReferenceType* type = findType(record.GetReferenceType());
    return type && !type->isHidden() ? type->id : RefType::Generic;
}
