#pragma once

#include "foundation/files/CPath.h"
#include "services/ITermList.h"

// Text with one term to a line, and tabs between a journal's columns. Failures are thrown.
namespace Engine {

// UTF-8, UTF-16 with a byte-order mark, or else Windows Latin-1.
std::vector<Quillmark::Term> ReadTermFile(const CPath& file);
void WriteTermFile(const CPath& file, std::span<const Quillmark::Term> terms);

} // namespace Engine
