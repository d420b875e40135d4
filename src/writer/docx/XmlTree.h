#pragma once

#include "writer/docx/ReadingBudget.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Writer {

// An element that knows its own markup, byte for byte, so that it can be written back untouched.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::string text;
    std::string_view markup;
    std::size_t openingLength = 0;
    std::size_t closingLength = 0; // 0 for <empty/>.

    std::string_view localName() const;
    std::optional<std::string_view> attribute(std::string_view name) const;
    // Whatever its prefix.
    std::string_view localAttribute(std::string_view name) const;
    std::optional<double> number(std::string_view attribute) const;
    // Null when there is none.
    const XmlElement* child(std::string_view name) const;
    const XmlElement* descendant(std::string_view localName) const;
    // The w:val of a child; empty when there is none.
    std::string_view valueOf(std::string_view child) const;
    // A child that is on unless its w:val says otherwise.
    std::optional<bool> flag(std::string_view child) const;

    // Tags between which content can go, also for an empty element.
    std::string opening() const;
    std::string closing() const { return "</" + name + ">"; }
    std::string_view content() const;
};

// One XML part. Its text is made UTF-8, and the word-processing namespace gets the prefix "w".
class XmlTree {
public:
    // Throws when it is malformed, or when it holds more than is left of the budget; `partName` is for the
    // message.
    XmlTree(std::string_view bytes, std::string_view partName, ReadingBudget* budget = nullptr);

    const XmlElement& root() const { return m_root; }
    // The text in front of an element's content, and behind it.
    std::string textBefore(const XmlElement& element) const;
    std::string textAfter(const XmlElement& element) const;

private:
    // Answers what it took of the budget.
    std::size_t parse(std::string_view partName, ReadingBudget* budget);

    std::unique_ptr<std::string> m_text;
    XmlElement m_root;
};

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// ` name="value"`, escaped.
std::string XmlAttribute(std::string_view name, std::wstring_view value);
std::string XmlAttribute(std::string_view name, std::string_view value);
// <name w:val="value"/>
std::string ValueElement(std::string_view name, std::string_view value);
// A part with nothing in its root.
std::string EmptyPart(std::string_view rootName);
// Declares on the root those well-known prefixes that markup copied from elsewhere has brought in.
void DeclareMissingPrefixes(std::string& part);

// For tables of the names that the file has for values. The first name of a value is the one that we write.
template <class Value, std::size_t kCount>
std::optional<Value> ValueNamed(const std::pair<std::string_view, Value> (&table)[kCount],
                                std::string_view name)
{
    const auto found = std::ranges::find(table, name, [](const auto& row) { return row.first; });
    return found == std::end(table) ? std::nullopt : std::optional(found->second);
}

template <class Value, std::size_t kCount>
std::string_view NameOf(const std::pair<std::string_view, Value> (&table)[kCount], std::optional<Value> value)
{
    return value ? std::ranges::find(table, *value, [](const auto& row) { return row.second; })->first : "";
}

} // namespace Writer
