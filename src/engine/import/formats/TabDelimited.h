#pragma once

#include "engine/import/Translation.h"

namespace Engine {
class ByteStream;
}

// A table with one reference to a line, but for the line breaks that a quoted cell holds, under a line that
// names the field of each column. A quotation mark that begins a cell is text where the lines that it would
// take in are rows of their own, as in an export that quotes nothing. A "Reference Type" column gives the
// types; so does a first line such as "*Book", for all. The entries of a list of names, keywords or addresses
// are separated by ";" or "//".
namespace Engine::TabDelimited {

bool Recognizes(std::string_view firstLine, std::string_view secondLine);
// Throws a TranslationError for a column that names no field.
void Read(std::string_view bytes, std::string_view translation, const RecordReceiver& receiver);
void Read(ByteStream& bytes, std::string_view translation, const RecordReceiver& receiver);

} // namespace Engine::TabDelimited
