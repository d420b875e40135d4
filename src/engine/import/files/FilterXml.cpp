/*
 * Converts between the XML of a filter file and FilterFile::Contents. Under the root lie
 * parameters, secrets, indentations and templates, told apart by element name and read in whatever
 * order they come. A template's rows mix literal text with elements for fields. Writing leaves out
 * numbers that reading fills in by itself, such as a modifier of 0 or the index of a row that
 * follows the one before.
 */
#include "engine/import/files/FilterXml.h"

#include "engine/core/Guard.h"
#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"

using Common::ToUTF8;

namespace Engine {

namespace {

using Rows = std::map<int, FilterFile::Row>;

constexpr long kVersion = 1;

template <class Value>
Value numberOf(const CElement& element, std::wstring_view attribute, long absent = 0)
{
    return static_cast<Value>(element.attributes().number(attribute, absent));
}

void readRows(const CElement& element, Rows& rows)
{
    int index = -1;
    for (const CElement& rowElement : element.children(L"row")) {
        // A row without an index comes after the one before: none, 5 and none give 0, 5 and 6.
        // Sixteen bits are what the row half of a modifier can hold.
        index = numberOf<std::uint16_t>(rowElement, L"index", index + 1);
        FilterFile::Row& row = rows[index] = {ToUTF8(rowElement.attribute(L"tag")), {}};
        for (const CElement& node : rowElement.nodes()) {
            // Text is literal down to its spaces; another node is a field known by its id alone.
            // An ignore element has no id and so reads as 0.
            if (node.is_text())
                row.fields.addLiteral(ToUTF8(node.content()));
            else
                row.fields.pieces.push_back({numberOf<Field>(node, L"id")});
        }
    }
}

void openLine(CXmlWriter& xml, int depth, const char* element)
{
    xml.AddMarkup('\n' + std::string(2 * depth, ' '));
    xml.OpenElement(element);
}

void writePiece(CXmlWriter& xml, const FieldTemplate::Piece& piece, RefType type)
{
    if (!piece.field) {
        xml.AddText(piece.literal);
    } else if (piece.field == Field::None) {
        xml.AddMarkup("<ignore/>");
    } else {
        xml.OpenElement("field");
        xml.AddAttribute("id", static_cast<long>(*piece.field));
        // The name is there for people who open the file. Reading takes only the id, so renaming a
        // field does no harm.
        xml.CloseElement(FieldTemplate{{piece}}.text(type));
    }
}

void writeRows(CXmlWriter& xml, RefType type, const Rows& rows)
{
    openLine(xml, 1, "template");
    xml.AddAttribute("type", static_cast<long>(type));
    int next = 0;
    for (const auto& [index, row] : rows) {
        openLine(xml, 2, "row");
        // The expected index moves on whether or not one is written. Rows 0, 1 and 4 are compared
        // with 0, 1 and 2, so only the last gets the attribute.
        if (index != std::exchange(next, index + 1))
            xml.AddAttribute("index", index);
        xml.AddAttribute("tag", row.tag);
        // No line break goes between the pieces, as it would be read back as literal text of the
        // row.
        for (const FieldTemplate::Piece& piece : row.fields.pieces)
            writePiece(xml, piece, type);
        xml.CloseElement();
    }
    xml.AddXML("\n  ");
}

} // namespace

FilterFile::Contents ReadFilterXml(std::string_view xml)
{
    const CElement root = CXMLTree(xml).root();
    Require(root.name() == L"filter", Status::ConversionError);
    // A file of a later version is refused instead of being read in part. One without a version
    // counts as 0 and passes.
    Require(numberOf<long>(root, L"version") <= kVersion, Status::BadVersion);

    FilterFile::Contents contents;
    // Elements with other names are skipped without an error.
    for (const CElement& element : root.children()) {
        const auto id = numberOf<FilterFile::Parameter>(element, L"id");
        if (element.name() == L"parameter")
            contents.parameters[{id, numberOf<std::uint32_t>(element, L"modifier")}] =
                ToUTF8(element.content());
        else if (element.name() == L"secret")
            contents.secretsInKeychain.push_back(id);
        else if (element.name() == L"indentation")
            contents.tagIndentations[ToUTF8(element.attribute(L"tag"))] =
                QString::fromStdWString(element.content()).toInt();
        else if (element.name() == L"template")
            readRows(element, contents.templates[numberOf<RefType>(element, L"type")]);
    }
    return contents;
}

std::string WriteFilterXml(const FilterFile::Contents& contents)
{
    CXmlWriter xml;
    xml.OpenElement("filter");
    xml.AddAttribute("version", kVersion);
    // The maps are sorted, so equal contents give the same text whatever the order in which they
    // were set.
    for (const auto& [key, value] : contents.parameters) {
        openLine(xml, 1, "parameter");
        xml.AddAttribute("id", static_cast<long>(key.first));
        if (key.second != 0)
            xml.AddAttribute("modifier", key.second);
        xml.CloseElement(value);
    }
    for (const FilterFile::Parameter secret : contents.secretsInKeychain) {
        openLine(xml, 1, "secret");
        xml.AddAttribute("id", static_cast<long>(secret));
        xml.CloseElement();
    }
    for (const auto& [tag, spaces] : contents.tagIndentations) {
        openLine(xml, 1, "indentation");
        xml.AddAttribute("tag", tag);
        xml.CloseElement(std::to_string(spaces));
    }
    for (const auto& [type, rows] : contents.templates) {
        // A type can stay in the map after its last row is erased; it gets no empty template in
        // the file.
        if (!rows.empty())
            writeRows(xml, type, rows);
    }
    xml.AddXML("\n");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.GetOutput() + '\n';
}

} // namespace Engine
