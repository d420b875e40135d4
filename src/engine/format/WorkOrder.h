#pragma once

#include "engine/format/TemplatePrinter.h"

namespace Engine {

// The works in the order of the keys; those that the keys don't tell apart stay as they are. With
// `editedLast`, edited books follow the works that the same people wrote.
std::vector<Work*> SortedByKeys(std::span<Work* const> works, const Orvane::SortFieldsRec& keys,
                                bool editedLast, const TemplatePrinter& printer);

} // namespace Engine
