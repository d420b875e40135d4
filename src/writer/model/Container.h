#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Writer {

struct Container;
struct Field;
using ContainerPtr = std::shared_ptr<const Container>;

// An element of the file that holds paragraphs (a table cell, a note) or parts of one (a content control).
// It doesn't list its content: each piece names its container, so no edit can leave an element unclosed.
struct Container {
    enum class Kind {
        Table,
        Row,
        Cell,
        Note, // Or a comment.
        ContentControl,
        Citation,     // A word processor's own.
        Bibliography, // Likewise.
        Insertion,    // A tracked one.
        FieldElement, // A hyperlink or simple field, which the file wrote as one element.
        Other,
    };

    Kind kind = Kind::Other;
    ContainerPtr parent;
    // The markup around the content.
    std::string opening;
    std::string closing;

    std::vector<float> columnWidths; // Of a table, in points.
    int columnSpan = 1;              // Of a cell.
    // Of a field element: it serves only as long as the field has this code.
    std::weak_ptr<Field> field;
    std::wstring code;
};

// From the outermost down to `container`.
std::vector<const Container*> PathTo(const Container* container);
// `container` or the nearest one around it of that kind; null when there is none.
const Container* Innermost(const Container* container, Container::Kind kind);
bool IsWithin(const Container* container, const Container* outer);
ContainerPtr CommonContainer(ContainerPtr first, const Container* second);

} // namespace Writer
