#pragma once

#include "foundation/files/CPath.h"
#include "foundation/record/QMRecord.h"
#include "services/IDatabase.h"

// Made-up references of about 1.5 kB, the same in every run. Their words are as unevenly frequent as a
// language's, and some have accents, Greek letters or italics.
QMRecord SampleRecord(int index);

// By frequency: word 0 is in nearly every record, word 1000 in about one of a hundred.
const std::wstring& SampleWord(int rank);

// The first so many sample records as a RIS file, one field to a tag.
void WriteSampleRis(const CPath& path, int count);

// A new, open library of the first so many sample records. Loads the engine if need be; throws on failure.
CBasePtr<OVServices::IDatabase> CreateSampleLibrary(const CPath& path, int count);
