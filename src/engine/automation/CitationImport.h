#pragma once

#include "citation/IServer.h"

#include <span>

namespace Engine {

class Library;

// Puts the records that citations carry into a library, in one transaction: each once, and none that is there
// already.
WT::ImportResult ImportCitedRecords(std::span<const WT::Citation> citations, Library& library);

} // namespace Engine
