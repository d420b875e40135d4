/*
 * Copies the engine's table of reference types into a map for editing, and writes the map back to
 * it. All of it works on the one table from GetRefTypeService, so importing, exporting and saving
 * pass through the names in use, and a Load with an empty path returns to those last saved.
 * Without that service the maps stay as they are.
 */
#include "gateway/RefTypesMap.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"

using Common::ToUTF8;
using Common::UTF8ToWide;
using Quillmark::IRefTypeService;
using Quillmark::ReferenceType;

namespace {

RefTypeInfo infoOf(const ReferenceType* type, const std::vector<Field>& fieldIds)
{
    if (!type)
        throw StatusError(Status::NotFound);
    RefTypeInfo info{UTF8ToWide(type->name), {}};
    // Each field id gets an entry, even where the label is empty, so that entries can be compared
    // field by field.
    for (const Field field : fieldIds)
        info.fields[field] = UTF8ToWide(type->label(field));
    return info;
}

void writeIntoTable(const RefTypesMap& map, IRefTypeService& table)
{
    // Stops at the first name or label refused, with the earlier ones already in the table;
    // SaveRefTypesMap reloads the table in that case.
    for (const auto& [id, info] : map) {
        ThrowOnError(table.SetTypeName(id, ToUTF8(info.name)));
        for (const auto& [field, label] : info.fields)
            ThrowOnError(table.SetFieldLabel(id, field, ToUTF8(label)));
    }
}

} // namespace

void LoadRefTypesMap(RefTypesMap& map, std::vector<Field>& fieldIds)
{
    fieldIds.clear();
    const auto table = GetRefTypeService();
    if (!table)
        return;
    for (const auto& [field, label] : table->GetReferenceType(RefType::Generic)->fields)
        fieldIds.push_back(field);
    // Entries are overwritten one by one and the map isn't cleared, so a type that the table lacks
    // keeps its old entry.
    for (const ReferenceType& type : table->GetReferenceTypes())
        map[type.id] = infoOf(&type, fieldIds);
}

void LoadRefTypesMapFromFile(RefTypesMap& map, std::vector<Field>& fieldIds, const CPath& file)
{
    const auto table = GetRefTypeService();
    if (!table)
        return;
    // The file is read into the engine's own table, copied from there into the map, and the last
    // Load brings the user's names back.
    ThrowOnError(table->Load(file.utf8()));
    LoadRefTypesMap(map, fieldIds);
    ThrowOnError(table->Load({}));
}

void LoadRefTypesMapWithDefault(RefType id, RefTypesMap& map, const std::vector<Field>& fieldIds)
{
    // A type without built-in names throws NotFound before the map is touched.
    if (const auto table = GetRefTypeService())
        map.insert_or_assign(id, infoOf(table->GetBuiltInType(id), fieldIds));
}

void LoadRefTypesMapWithDefaults(RefTypesMap& map, const std::vector<Field>& fieldIds)
{
    if (const auto table = GetRefTypeService()) {
        // Goes by the types in the engine's table, not by the entries in the map.
        for (const ReferenceType& type : table->GetReferenceTypes())
            LoadRefTypesMapWithDefault(type.id, map, fieldIds);
    }
}

void SaveRefTypesMap(const RefTypesMap& map, const CPath& file)
{
    const auto table = GetRefTypeService();
    if (!table)
        return;
    try {
        writeIntoTable(map, *table);
        ThrowOnError(table->Store(file.utf8()));
    } catch (const StatusError&) {
        ThrowOnError(table->Load({})); // Names that could not be kept must not stay in use.
        throw;
    }
    if (!file.empty()) // An export leaves the names in use as they were last saved.
        ThrowOnError(table->Load({}));
}

bool IsRefTypesMapModified(RefType id, const RefTypesMap& map, const std::vector<Field>& fieldIds)
{
    const auto table = GetRefTypeService();
    const auto entry = map.find(id);
    if (!table || entry == map.end())
        return false;
    const RefTypeInfo& edited = entry->second;
    const RefTypeInfo builtIn = infoOf(table->GetBuiltInType(id), fieldIds);
    // A field that the edited entry lacks is no difference: with three field ids, of which the
    // entry holds two unchanged, the answer is false.
    return edited.name != builtIn.name || std::ranges::any_of(builtIn.fields, [&](const auto& field) {
               const auto found = edited.fields.find(field.first);
               return found != edited.fields.end() && found->second != field.second;
           });
}

bool LoadRefTypeInfoName(RefType id, const std::wstring& name, RefTypeInfo& info)
{
    // A given name is taken as it stands. Otherwise the name comes from the engine's table, not
    // from info: "Book" becomes ".Book", and ".Book" gets no second stop. If the type isn't found,
    // info keeps the name it had.
    const auto table = GetRefTypeService();
    if (!name.empty())
        info.name = name;
    else if (const ReferenceType* type = table ? table->GetReferenceType(id) : nullptr)
        info.name = type->name.starts_with('.') ? UTF8ToWide(type->name) : L'.' + UTF8ToWide(type->name);
    return !info.name.empty();
}
