/*
 * Declares the factory for the collection of inline shapes in an extent.
 */
#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

Word::InlineShapesPtr MakeInlineShapes(const Extent& extent);

} // namespace Writer
