#pragma once

#include "writer/docx/XmlTree.h"

#include <span>

namespace Writer {

// The children of an element, of which some are to be changed while the rest keep their markup.
class ElementList {
public:
    // The names in the order that the schema wants. Unlisted ones count as at "*", or else as last.
    using Order = std::span<const std::string_view>;

    ElementList(const XmlElement& parent, Order order);

    // Empty markup removes the child.
    void set(std::string_view name, std::string markup);
    // Empty text removes the attribute.
    void setAttribute(std::string_view name, std::string_view attribute, std::string_view value);
    std::string markup() const;

private:
    struct Child {
        std::string name;
        std::string markup;
        std::vector<std::pair<std::string, std::string>> attributes;
    };

    std::size_t rankOf(std::string_view name) const;
    Child& childNamed(std::string_view name);

    std::vector<Child> m_children;
    Order m_order;
};

} // namespace Writer
