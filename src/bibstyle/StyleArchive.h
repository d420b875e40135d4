#pragma once

#include "bibstyle/BibStyleRec.h"

// The bytes of a style file. Reading throws CTaggedArchiveException for what is damaged or no style, and
// derives the settings that files of earlier versions lack.
namespace Orvane {

std::string StoreStyle(const BibStyleRec& style);
BibStyleRec LoadStyle(std::string bytes);
// Skips all the rest.
BibStyleInfoRec LoadStyleInfo(std::string bytes);

} // namespace Orvane
