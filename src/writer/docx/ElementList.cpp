/*
 * Changes some children of an XML element and gives back the markup of the others just as it was
 * read. The constructor copies the children, and both setters go through one lookup that finds a
 * child or makes it at its place in the schema's order. The joined markup is content for a caller
 * to wrap in a tag.
 */
#include "writer/docx/ElementList.h"

#include <algorithm>

namespace Writer {

ElementList::ElementList(const XmlElement& parent, Order order) : m_order(order)
{
    for (const XmlElement& child : parent.children)
        m_children.push_back({child.name, std::string(child.markup), child.attributes});
}

void ElementList::set(std::string_view name, std::string markup)
{
    Child& child = childNamed(name);
    child.markup = std::move(markup);
    child.attributes.clear();
}

void ElementList::setAttribute(std::string_view name, std::string_view attribute, std::string_view value)
{
    Child& child = childNamed(name);
    std::erase_if(child.attributes, [&](const auto& existing) { return existing.first == attribute; });
    if (!value.empty())
        child.attributes.emplace_back(attribute, value);
    // The tag is built anew from its attributes alone. With none left, the child stays in the list
    // but writes nothing.
    std::string attributes;
    for (const auto& [key, text] : child.attributes)
        attributes += XmlAttribute(key, text);
    child.markup = attributes.empty() ? "" : '<' + child.name + attributes + "/>";
}

std::string ElementList::markup() const
{
    std::string all;
    for (const Child& child : m_children)
        all += child.markup;
    return all;
}

std::size_t ElementList::rankOf(std::string_view name) const
{
    auto found = std::ranges::find(m_order, name);
    if (found == m_order.end() && name.starts_with("w:"))
        found = std::ranges::find(m_order, "*");
    return found - m_order.begin();
}

ElementList::Child& ElementList::childNamed(std::string_view name)
{
    if (const auto found = std::ranges::find(m_children, name, &Child::name); found != m_children.end())
        return *found;
    // A new w:ind goes in front of an existing w:jc, the first child of higher rank, or else at
    // the end.
    const auto later = std::ranges::find_if(
        m_children, [&](const Child& child) { return rankOf(child.name) > rankOf(name); });
    return *m_children.insert(later, {std::string(name)});
}

} // namespace Writer
