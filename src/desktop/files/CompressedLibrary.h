#pragma once

#include "foundation/files/CPath.h"
#include "services/IDatabase.h"

// A compressed library is a zip archive of a library's data folder, with the engine's snapshot of the
// database in it.

// What goes into one.
struct CompressionChoice {
    CBasePtr<OVServices::IRecordList> records; // Null for the whole library, with its Trash.
    std::string groupId;                       // When not empty, the one group or group set to keep.
    bool excludeAttachments = false;
};

// An archive that is at the target is replaced only by a whole one. False when the user has cancelled, or
// has been told of a failure.
[[nodiscard]] bool CreateCompressedLibrary(OVServices::IDatabase& database, const CompressionChoice& choice,
                                           const CPath& target);

// Expands beside the archive, asking only when a library of its name is there or there is no room. Answers
// the library; empty when the user has cancelled or has been told of a failure, and nothing is left behind.
CPath ExpandCompressedLibrary(const CPath& archive);
