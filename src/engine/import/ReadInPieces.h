#pragma once

#include "engine/import/ReadAhead.h"

namespace Engine {

// Reads the records of a text as ReadAhead does, where the filter's records begin with a tag of their own (as
// RIS's "TY  -"), but with the text cut into pieces at lines that begin with that tag: several threads each
// take the next piece, read it from the file themselves, split it into records and make them, as if the piece
// began the text. The caller's thread stores each piece's records in the text's order once it finds that the
// records before left the splitter as the piece's own start did, so that the records, the errors and where
// they are found are those of one thread splitting the whole text; a piece that didn't begin so is split
// again after them, and from a piece whose making threw on, the rest of the text is read on that thread.
// False, having read nothing, where the filter or the text doesn't allow it: records of MARC, another layout,
// a byte-order mark of another encoding than UTF-8, a text of a piece or less.
bool ReadInPieces(const FilterInterpreter& filter, ByteStream& bytes, const ReadRecordMaker& maker,
                  const ReadRecordReceiver& store);

} // namespace Engine
