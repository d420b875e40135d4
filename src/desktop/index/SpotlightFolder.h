#pragma once

#include "foundation/files/CPath.h"

// A library's record files lie in the folder "SpotLight" of its data folder, one N.R.qmr for record R of
// N.qmk, for qmindex to index. Empty flag files there say what state the folder is in; only their presence
// counts. Each path argument is a library's data folder.

// Created when missing and asked for; empty when it isn't there and can't be.
CPath SpotlightFolderPath(const CPath& dataFolder, bool create = true);

// The record files carry every record's metadata. Never creates the folder.
bool DatabaseHasSpotlightSupport(const CPath& dataFolder);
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

// The record's number in a record file's name, from its last dot-separated part; 0 when that is no number.
int RecordNumberOfFile(const CPath& file);
// The data folder of the library that a record file belongs to.
CPath DataFolderOfFile(const CPath& file);
