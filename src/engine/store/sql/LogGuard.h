#pragma once

#include "engine/store/sql/LockDescriptor.h"
#include "foundation/files/CPath.h"

namespace Engine {

// Tells other users of SQLite that a database's log is in use, so that they neither delete nor reset it.
// SQLite's own locks say the same, but the system drops them whenever this process closes any descriptor of
// the file, as a file panel does after a look at its type. Ours belong to their descriptors.
//
// Make it once the log is open, and destroy it before the connection, which can't tidy up while it exists.
class LogGuard {
public:
    explicit LogGuard(const CPath& database);

private:
    LockDescriptor m_database, m_index;
};

} // namespace Engine
