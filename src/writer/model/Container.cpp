/*
 * Answers questions about nesting by following the parent pointers outwards from a container,
 * until they end in null.
 */
#include "writer/model/Container.h"

#include <algorithm>

namespace Writer {

std::vector<const Container*> PathTo(const Container* container)
{
    std::vector<const Container*> path;
    for (; container; container = container->parent.get())
        path.push_back(container);
    std::ranges::reverse(path);
    return path;
}

const Container* Innermost(const Container* container, Container::Kind kind)
{
    while (container && container->kind != kind)
        container = container->parent.get();
    return container;
}

// A container counts as within itself, and everything counts as within null, where the walk ends.
bool IsWithin(const Container* container, const Container* outer)
{
    while (container && container != outer)
        container = container->parent.get();
    return container == outer;
}

// Two cells of one row give the row; with nothing in common the result is null.
ContainerPtr CommonContainer(ContainerPtr first, const Container* second)
{
    while (first && !IsWithin(second, first.get()))
        first = first->parent;
    return first;
}

} // namespace Writer
