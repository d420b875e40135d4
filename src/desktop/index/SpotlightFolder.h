#pragma once

#include "foundation/files/CPath.h"

#include <cstdint>

// A library's record files lie in the folder "SpotLight" of its data folder, one N.R.qmr for record R of
// N.qmk, for qmindex to index. Flag files there say what state the folder is in: their presence counts, and
// only that of the metadata has contents, its change count. Each path argument is a library's data folder.

// Created when missing and asked for; empty when it isn't there and can't be.
CPath SpotlightFolderPath(const CPath& dataFolder, bool create = true);

// The record files carry every record's metadata. Never creates the folder.
bool DatabaseHasSpotlightSupport(const CPath& dataFolder);
// They carry it as the records were at the library's change count: the mark holds the count at which they
// were last all written, so that a change stored after it, its file still due when the program was killed,
// leaves the mark standing for another count. A mark without a count, as earlier builds wrote, holds for any.
bool DatabaseHasSpotlightSupportAt(const CPath& dataFolder, std::int64_t changeCount);
// The library keeps its record files current: the user has enabled it.
bool ShouldUpdateSpotlightSupport(const CPath& dataFolder);
// The user has also agreed to have them brought up to date when the library was last opened.
bool ShouldUpdateSpotlightSupportX(const CPath& dataFolder);
// The same marks, whether or not the files carry the metadata: a close that leaves some files old takes away
// only the mark that they do, not what the user answered.
bool IsMarkedForSpotlightSupport(const CPath& dataFolder);
bool IsMarkedForSpotlightSupportX(const CPath& dataFolder);

// Each creates the folder, then its flag; a flag is removed only while the record files carry the metadata.
void setShouldUpdateSpotlightSupport(const CPath& dataFolder, bool flag);
void setShouldUpdateSpotlightSupportX(const CPath& dataFolder, bool flag);
void setShouldUpdateFullInfoSpotlight(const CPath& dataFolder, bool flag);
// The mark that the files carry the metadata, at that change count: written whole in place of the one there.
void markFullInfoSpotlightAt(const CPath& dataFolder, std::int64_t changeCount);

// The record's number in a record file's name, from its last dot-separated part; 0 when that is no number.
int RecordNumberOfFile(const CPath& file);
// The data folder of the library that a record file belongs to.
CPath DataFolderOfFile(const CPath& file);
