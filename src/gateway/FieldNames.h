#pragma once

#include "services/IRefTypeService.h"

class QMRecord;

// Between the ids of fields and reference types and the names that the user sees. A list is one of
// IRefTypeService::GetFieldList: "Generic", "Sort", "Change Text" and so on.

// Empty when there is no such list.
std::vector<Quillmark::FieldLabel> GetFieldList(std::string_view list);

// Empty when the list or type doesn't have the field.
std::wstring GetFieldName(Field field, std::string_view list = "Generic");
std::wstring GetFieldName(Field field, RefType type);

// The type as which the record is shown: Generic when its own is unknown or hidden.
RefType getReferenceTypeId(const QMRecord& record);
