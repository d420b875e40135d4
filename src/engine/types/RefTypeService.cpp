/*
 * Keeps two sets of reference types: the built-in ones, which stay as they were parsed, and the
 * current ones, which start as a copy and take the user's changes. Loading lays a table over a
 * fresh copy of the built-in types, so it replaces earlier changes instead of adding to them. The
 * setters change only memory; Store writes the file. Generic stays first in both sets, and the
 * look-ups rely on that.
 */
#include "engine/types/RefTypeService.h"

#include "engine/core/Guard.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"

using Common::ToUTF8;
using Quillmark::FieldLabel;
using Quillmark::ReferenceType;

namespace Engine {

namespace {

CPath userTable()
{
    return ApplicationSupportFolder() / L"RefTypeTable.xml";
}

template <class Types>
auto* findType(Types& types, RefType id)
{
    const auto found = std::ranges::find(types, id, &ReferenceType::id);
    return found == types.end() ? nullptr : &*found;
}

// For types other than Generic the table has the full set of fields, so one that it leaves out is
// one that the type no longer has. Generic keeps its built-in fields and only takes new labels. A
// missing name leaves the built-in one.
void readType(const CElement& element, ReferenceType& type, const ReferenceType& generic)
{
    if (const std::wstring& name = element.attribute(L"name"); !name.empty())
        type.name = ToUTF8(name);
    const bool isGeneric = type.id == RefType::Generic;
    if (!isGeneric)
        type.fields.clear();
    for (const CElement& child : element.children(L"Field")) {
        const auto field = static_cast<Field>(child.attributes().number(L"id"));
        // SetLabel would throw for a field that Generic lacks, which would fail the whole table,
        // and an empty label would take the field out.
        if (const std::string label = ToUTF8(child.content());
            !label.empty() && !generic.label(field).empty())
            SetLabel(type, generic, field, label);
    }
}

// Types and fields that this release doesn't know are passed over.
std::vector<ReferenceType> readTable(const CPath& file, const std::vector<ReferenceType>& builtIn)
{
    Require(file.exists(), Status::NotFound);
    CXMLTree document;
    Require(document.set_file(file) && document.root().name() == L"RefTypes", Status::ConversionError);
    // Types that the file doesn't mention stay built-in, and the order doesn't depend on the file.
    std::vector<ReferenceType> types = builtIn;
    for (const CElement& element : document.root().children(L"RefType")) {
        if (ReferenceType* type = findType(types, static_cast<RefType>(element.attributes().number(L"id"))))
            readType(element, *type, builtIn.front());
    }
    return types;
}

void writeType(CXmlWriter& xml, const ReferenceType& type)
{
    xml.OpenElement("RefType");
    xml.AddAttribute("id", static_cast<long>(type.id));
    xml.AddAttribute("name", type.name);
    for (const auto& [field, label] : type.fields) {
        xml.AddMarkup("\n  ");
        xml.OpenElement("Field");
        xml.AddAttribute("id", static_cast<long>(field));
        xml.CloseElement(label);
    }
    xml.AddXML("\n");
    xml.AddMarkup("\n");
}

} // namespace

RefTypeService::RefTypeService(BuiltInTypes builtIn) : m_builtIn(std::move(builtIn))
{
    ThrowOnError(Load({}));
}

const ReferenceType* RefTypeService::GetReferenceType(RefType id) const
{
    return findType(m_types, id);
}

const ReferenceType* RefTypeService::GetBuiltInType(RefType id) const
{
    return findType(m_builtIn.types, id);
}

Status RefTypeService::GetFieldList(std::string_view name, std::vector<FieldLabel>& fields) const
{
    return Guard([&] {
        // A list is found before a type of the same name. Its labels follow the user's Generic; a
        // field without a label there keeps the list's own.
        if (const auto list = m_builtIn.lists.find(name); list != m_builtIn.lists.end()) {
            fields = list->second;
            for (auto& [field, label] : fields) {
                if (const std::string_view current = m_types.front().label(field); !current.empty())
                    label = current;
            }
            return;
        }
        // Generic answers to its built-in name even after the user renames it; the others are
        // found by their current names only.
        const auto type = name == m_builtIn.types.front().name
                              ? m_types.begin()
                              : std::ranges::find(m_types, name, &ReferenceType::name);
        Require(type != m_types.end(), Status::NotFound);
        fields = type->fields;
    });
}

Status RefTypeService::SetTypeName(RefType id, std::string_view name)
{
    return Guard([&] {
        Require(!name.empty(), Status::NullParameter);
        typeOf(id).name = name;
    });
}

Status RefTypeService::SetFieldLabel(RefType id, Field field, std::string_view label)
{
    return Guard([&] {
        // An empty label takes the field out of a type, which is refused for Generic.
        Require(id != RefType::Generic || !label.empty(), Status::NullParameter);
        SetLabel(typeOf(id), m_builtIn.types.front(), field, label);
    });
}

// A table from a given path that fails to load leaves the current types as they were. Success
// replaces them all, so pointers from GetReferenceType don't outlast it.
Status RefTypeService::Load(std::string_view path)
{
    return Guard([&] {
        if (!path.empty())
            m_types = readTable(std::string(path), m_builtIn.types);
        else // A missing or damaged table must not keep the user from the libraries.
            m_types = GuardOr(m_builtIn.types, [this] { return readTable(userTable(), m_builtIn.types); });
    });
}

Status RefTypeService::Store(std::string_view path)
{
    return Guard([&] {
        CXmlWriter xml;
        xml.OpenElement("RefTypes");
        xml.AddMarkup("\n");
        for (const ReferenceType& type : m_types) {
            // The user's own table skips unchanged types; with none changed it is an empty root,
            // which loads as the built-in types. The look-up can't give null, as the current types
            // have the ids of the built-in ones.
            if (!path.empty() || type != *GetBuiltInType(type.id))
                writeType(xml, type);
        }
        xml.CloseElement();
        if (Status why = Status::Ok; !CFileUtils::write(path.empty() ? userTable() : CPath(std::string(path)),
                                                        xml.GetOutput() + '\n', &why))
            Fail(why);
    });
}

ReferenceType& RefTypeService::typeOf(RefType id)
{
    ReferenceType* type = findType(m_types, id);
    Require(type != nullptr, Status::NotFound);
    return *type;
}

} // namespace Engine
