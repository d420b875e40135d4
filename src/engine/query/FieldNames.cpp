/*
 * Turns the field names typed in a search into fields, and reference types into their names.
 * FieldNamed tries the fixed names first and then the labels of the type table, list by list, so
 * the first match decides when several types use one label for different fields. TypeNames copies
 * the names once, after which the table is no longer needed.
 */
#include "engine/query/FieldNames.h"

#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "services/IRefTypeService.h"

using namespace Quillmark;

namespace Engine {

namespace {

// The names that the application writes itself, whatever the table says.
constexpr std::pair<std::wstring_view, Field> kFixedNames[] = {
    {L"", Field::AnyField},
    {L"Any Field", Field::AnyField},
    {L"Any Field + PDF with Notes", Field::AnyFieldAndPdf},
    {L"Added to Library", Field::AddedToLibrary},
    {L"Last Updated", Field::LastUpdated},
    {L"Record Number", Field::RecordNumber},
    {L"Reference Type", Field::ReferenceType},
    {L"First Author", Field::FirstAuthor},
    {L"Read Status", Field::ReadStatus},
    {L"Rating", Field::Rating},
};

CBasePtr<IRefTypeService> typeTable()
{
    return Service<IRefTypeService>(OVServices::ServiceID::ReferenceTypes);
}

// Those that count most come first: the search panel's, Generic's as shipped, then every type's.
std::vector<std::span<const FieldLabel>> labelLists(const IRefTypeService& table,
                                                    std::vector<FieldLabel>& findList)
{
    // The lists are views into `findList` and the table, so both have to outlive them.
    std::vector<std::span<const FieldLabel>> lists;
    if (table.GetFieldList("Find", findList) == Status::Ok)
        lists.emplace_back(findList);
    for (const ReferenceType* generic :
         {table.GetReferenceType(RefType::Generic), table.GetBuiltInType(RefType::Generic)}) {
        // Either form of Generic may be missing from the table.
        if (generic)
            lists.emplace_back(generic->fields);
    }
    for (const ReferenceType& type : table.GetReferenceTypes())
        lists.emplace_back(type.fields);
    return lists;
}

} // namespace

bool IsSearchable(Field field)
{
    // The range relies on the order of the field ids: whatever lies from ReferenceType to Rating
    // can be searched, and the three named here lie apart from it.
    return (field >= Field::ReferenceType && field <= Field::Rating) || field == Field::FirstAuthor ||
           field == Field::AnyField || field == Field::AnyFieldAndPdf;
}

Field FieldNamed(std::string_view name)
{
    const std::wstring wanted = Common::UTF8ToWide(name);
    // Needs no table, so these names work without the service. An empty name matches the first
    // entry and means any field.
    for (const auto& [fixedName, field] : kFixedNames) {
        if (Orvane::EqualsIgnoringCase(fixedName, wanted))
            return field;
    }
    const auto table = typeTable();
    Require(bool(table), Status::NotFound);
    std::vector<FieldLabel> findList;
    for (const auto labels : labelLists(*table, findList)) {
        for (const auto& [field, label] : labels) {
            // A matching label on a field that can't be searched is passed over, and the search
            // goes on through the later lists.
            if (IsSearchable(field) && Orvane::EqualsIgnoringCase(Common::UTF8ToWide(label), wanted))
                return field;
        }
    }
    Fail(Status::NotFound);
}

std::string TypeName(RefType type)
{
    const auto table = typeTable();
    const ReferenceType* entry = table ? table->GetReferenceType(type) : nullptr;
    // A hidden type's name starts with a dot: ".Map" gives "Map", and "Map" stays as it is.
    return entry ? entry->name.substr(entry->name.starts_with('.') ? 1 : 0) : std::string();
}

TypeNames::TypeNames()
{
    // Without the table the map stays empty, and of() gives an empty name for every type.
    if (const auto table = typeTable()) {
        for (const ReferenceType& type : table->GetReferenceTypes())
            m_names[type.id] = TypeName(type.id);
    }
}

std::string_view TypeNames::of(RefType type) const
{
    // The result is a view into m_names, valid as long as this object is.
    const auto found = m_names.find(type);
    return found == m_names.end() ? std::string_view() : found->second;
}

} // namespace Engine
