#pragma once

#include "foundation/files/CPath.h"
#include "foundation/search/SearchSpec.h"

// The file of a saved search (.qmq) and of the default search: a tagged archive.

[[nodiscard]] bool WriteSavedSearch(const CPath& file, const SearchSpec& spec);

// What the file doesn't hold keeps its value, so an empty one changes nothing. Neither does one that is
// missing, damaged or of another kind, for which the answer is false.
[[nodiscard]] bool ReadSavedSearch(const CPath& file, SearchSpec& spec);
