#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvane {

// An element's attributes, in document order.
class CAttributes {
public:
    using Entry = std::pair<std::wstring, std::wstring>;

    CAttributes() = default;
    explicit CAttributes(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    // True when the value is not empty; an absent attribute has an empty one.
    bool get(std::wstring_view name, std::wstring& value) const;
    const std::wstring& value(std::wstring_view name) const;
    // The decimal number with which the value begins, else 0; `absent` when there is no such attribute.
    long number(std::wstring_view name, long absent = 0) const;
    bool contains(std::wstring_view name) const;

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

struct XmlNode;
class CElement;
using CElementCollection = std::vector<CElement>;

// An element of a CXMLTree. Cheap to copy, and keeps its document alive. One that was not found is false
// and has no name, content or children, so lookups can be chained: `root.child(L"a").child(L"b").content()`.
class CElement {
public:
    CElement() = default;
    explicit CElement(std::shared_ptr<const XmlNode> node) : m_node(std::move(node)) {}
    explicit operator bool() const { return m_node != nullptr; }

    // With its prefix, if it was written with one.
    const std::wstring& name() const;
    // Its own text, without that of the elements inside it.
    std::wstring content() const;
    // Its text and that of all elements inside it.
    std::wstring text() const;
    const CAttributes& attributes() const;
    const std::wstring& attribute(std::wstring_view name) const { return attributes().value(name); }

    CElement parent() const;
    // Where a name may be left out, every element counts.
    CElement child(std::wstring_view name) const;
    CElementCollection children(std::wstring_view name = {}) const;
    // At any depth, in document order.
    CElement descendant(std::wstring_view name) const;
    CElementCollection descendants(std::wstring_view name = {}) const;
    // The elements at a path of names below this one, such as L"terms.term", each once.
    CElementCollection select(std::wstring_view path) const;

    // For mixed content: child elements and runs of text in document order. A run has only content.
    CElementCollection nodes() const;
    bool is_text() const { return m_node && name().empty(); }

private:
    friend class CXMLTree;

    const XmlNode& node() const;
    CElement related(const XmlNode* node) const;

    std::shared_ptr<const XmlNode> m_node;
    // Set in the matches of a query, whose content is one run of the text, or an attribute's value.
    const std::wstring* m_matchedText = nullptr;
};

} // namespace Orvane
