/*
 * Answers lookups in a tree of XmlNode without changing it. A handle with no node reads one shared
 * empty node instead, so a lookup on it needs no check and finds nothing. Handles to other nodes
 * are made by related, which lets them share ownership of the document with the handle they came
 * from. Searches at any depth go through walk, while select follows a path one step at a time.
 */
#include "foundation/xml/CElement.h"

#include "foundation/xml/XmlNode.h"

#include <algorithm>
#include <cwchar>

namespace Orvane {
namespace {

// Static, because name(), attributes() and value() hand out references into it.
const XmlNode& noNode()
{
    static const XmlNode node;
    return node;
}

// Visits everything below `node` in document order, until `visit` answers false.
template <class Visit>
bool walk(const XmlNode& node, const Visit& visit)
{
    // A parent comes before its children, and `node` itself is not visited. The first false ends
    // the loop at each level above it, so the whole walk stops. The recursion goes as deep as the
    // elements nest.
    return std::ranges::all_of(node.children,
                               [&](const XmlNode* child) { return visit(*child) && walk(*child, visit); });
}

} // namespace

bool CAttributes::get(std::wstring_view name, std::wstring& value) const
{
    // Written even when the answer is false, so an absent attribute empties the caller's string.
    value = this->value(name);
    return !value.empty();
}

const std::wstring& CAttributes::value(std::wstring_view name) const
{
    const auto found = std::ranges::find(m_entries, name, &Entry::first);
    return found == m_entries.end() ? noNode().text : found->second;
}

long CAttributes::number(std::wstring_view name, long absent) const
{
    return contains(name) ? std::wcstol(value(name).c_str(), nullptr, 10) : absent;
}

bool CAttributes::contains(std::wstring_view name) const
{
    return std::ranges::find(m_entries, name, &Entry::first) != m_entries.end();
}

const XmlNode& CElement::node() const
{
    return m_node ? *m_node : noNode();
}

CElement CElement::related(const XmlNode* node) const
{
    // The new pointer refers to `node` but shares ownership of what m_node owns, so both must
    // belong to one document. A query's matched text is not passed on.
    return node ? CElement({m_node, node}) : CElement();
}

const std::wstring& CElement::name() const
{
    return node().name;
}

std::wstring CElement::content() const
{
    if (m_matchedText)
        return *m_matchedText;
    // Runs of text are child nodes of their own. For an element that holds "x", an element with
    // "y" in it, and "z", this gives "xz" and text() gives "xyz".
    std::wstring result = node().text;
    for (const XmlNode* child : node().children)
        result += child->text;
    return result;
}

std::wstring CElement::text() const
{
    std::wstring result = node().text;
    walk(node(), [&](const XmlNode& inner) {
        result += inner.text;
        return true;
    });
    return result;
}

const CAttributes& CElement::attributes() const
{
    return node().attributes;
}

CElement CElement::parent() const
{
    return related(node().parent);
}

CElement CElement::child(std::wstring_view name) const
{
    for (const XmlNode* child : node().children) {
        if (child->isElement(name))
            return related(child);
    }
    return {};
}

CElementCollection CElement::children(std::wstring_view name) const
{
    CElementCollection found;
    for (const XmlNode* child : node().children) {
        if (child->isElement(name))
            found.push_back(related(child));
    }
    return found;
}

CElement CElement::descendant(std::wstring_view name) const
{
    const XmlNode* found = nullptr;
    walk(node(), [&](const XmlNode& inner) {
        if (inner.isElement(name))
            found = &inner;
        return !found;
    });
    return related(found);
}

CElementCollection CElement::descendants(std::wstring_view name) const
{
    CElementCollection found;
    walk(node(), [&](const XmlNode& inner) {
        if (inner.isElement(name))
            found.push_back(related(&inner));
        return true;
    });
    return found;
}

CElementCollection CElement::select(std::wstring_view path) const
{
    const std::size_t stop = path.find(L'.');
    const std::wstring_view step = path.substr(0, stop);
    // An empty name would make children return every element, so paths such as "a." and "a..b" end
    // here and find nothing.
    if (step.empty())
        return {};
    if (stop == std::wstring_view::npos)
        return children(step);
    CElementCollection found;
    // An element has one parent, so none is found twice, and the order stays that of the document.
    for (const CElement& child : children(step))
        std::ranges::move(child.select(path.substr(stop + 1)), std::back_inserter(found));
    return found;
}

CElementCollection CElement::nodes() const
{
    CElementCollection found;
    for (const XmlNode* child : node().children)
        found.push_back(related(child));
    return found;
}

} // namespace Orvane
