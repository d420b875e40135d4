/*
 * Reads the table of reference types in one pass, top to bottom: a heading in brackets sets the
 * current section, whose kind decides how the entries below it are taken. Sections build on those
 * above them, so generic and special fields must come before whatever names them, and the common
 * labels before the types. SetLabel keeps a type's fields in Generic's order, here and for the
 * user's later changes.
 */
#include "engine/types/BuiltInTypes.h"

#include "engine/core/Guard.h"
#include "foundation/text/TextPieces.h"

using namespace Common;
using Quillmark::FieldLabel;
using Quillmark::ReferenceType;

namespace Engine {

namespace {

// Only the first separator splits: "type 3 Two Words" gives "type" and "3 Two Words", which cut
// again gives "3" and "Two Words". Without a separator the second part is empty.
std::pair<std::string_view, std::string_view> cut(std::string_view text, char separator)
{
    const std::size_t at = text.find(separator);
    return {Trim(text.substr(0, at)), at == text.npos ? std::string_view() : Trim(text.substr(at + 1))};
}

[[noreturn]] void refuse(std::string_view entry)
{
    qWarning("Not understood in the table of reference types: %s", std::string(entry).c_str());
    Fail(Status::CannotInitialize);
}

int numberOf(std::string_view text)
{
    const auto number = ParseInteger(text);
    if (!number)
        refuse(text);
    return static_cast<int>(*number);
}

class Parser {
public:
    BuiltInTypes parse(std::string_view source)
    {
        for (const std::string_view line : NonEmptyLines(source)) {
            if (line.starts_with('[') && line.ends_with(']')) {
                beginSection(line.substr(1, line.size() - 2));
            } else if (!line.starts_with('#')) {
                for (const std::string_view entry : Split(line, ','))
                    addEntry(Trim(entry));
            }
        }
        // Generic's fields are complete only now. Moving the table out leaves the parser good for
        // one parse.
        m_table.types.insert(m_table.types.begin(), m_generic);
        return std::move(m_table);
    }

private:
    void beginSection(std::string_view heading)
    {
        std::tie(m_kind, m_name) = cut(heading, ' ');
        if (m_kind == "type") {
            const auto [number, name] = cut(m_name, ' ');
            // Copies the common fields as they stand; a common entry further down doesn't reach
            // this type.
            m_table.types.push_back({RefType{numberOf(number)}, std::string(name), m_common.fields});
        }
    }

    void addEntry(std::string_view entry)
    {
        const auto [name, value] = cut(entry, '=');
        if (m_kind == "generic" || m_kind == "special") {
            const FieldLabel field{Field{numberOf(value)}, std::string(name)};
            // A special field can be named in a list, but as Generic lacks it, SetLabel refuses it
            // for a type.
            m_fields.emplace(name, field.field);
            if (m_kind == "generic")
                m_generic.fields.push_back(field);
        } else if (m_kind == "common" || m_kind == "type") {
            // An entry without a label is labelled with the field's own name.
            SetLabel(m_kind == "type" ? m_table.types.back() : m_common, m_generic, fieldNamed(name),
                     value.empty() ? name : value);
        } else if (m_kind == "list") {
            addToList(m_table.lists[std::string(m_name)], name);
        } else {
            refuse(entry);
        }
    }

    void addToList(std::vector<FieldLabel>& list, std::string_view entry) const
    {
        // Entries act in turn on what the list holds so far: "*, -Title" is Generic without Title,
        // while "-Title, *" still has it.
        if (entry == "*") {
            list.insert(list.end(), m_generic.fields.begin(), m_generic.fields.end());
        } else if (entry.starts_with('-')) {
            const Field removed = fieldNamed(entry.substr(1));
            std::erase_if(list, [removed](const FieldLabel& listed) { return listed.field == removed; });
        } else {
            list.push_back({fieldNamed(entry), std::string(entry)});
        }
    }

    Field fieldNamed(std::string_view name) const
    {
        const auto found = m_fields.find(name);
        if (found == m_fields.end())
            refuse(name);
        return found->second;
    }

    // Views into the source, like the keys below, so the source must outlive the parser.
    std::string_view m_kind, m_name; // Of the current section.
    std::map<std::string_view, Field> m_fields;
    ReferenceType m_generic{RefType::Generic, "Generic", {}};
    ReferenceType m_common{};
    BuiltInTypes m_table;
};

} // namespace

BuiltInTypes BuiltInTypes::Parse(std::string_view source)
{
    return Parser().parse(source);
}

void SetLabel(ReferenceType& type, const ReferenceType& generic, Field field, std::string_view label)
{
    const auto placeOf = [&generic](Field wanted) {
        return std::ranges::find(generic.fields, wanted, &FieldLabel::field);
    };
    Require(placeOf(field) != generic.fields.end(), Status::NotFound);
    // The search by place in Generic needs the type's fields to be in that order already. With A,
    // B, C in Generic and A, C in the type, B lands on C and is inserted before it.
    auto at = std::ranges::lower_bound(type.fields, placeOf(field), {},
                                       [&](const FieldLabel& entry) { return placeOf(entry.field); });
    if (at == type.fields.end() || at->field != field)
        at = type.fields.insert(at, {field, {}});
    at->label = label;
    if (label.empty())
        type.fields.erase(at);
}

} // namespace Engine
