#pragma once

#include "foundation/files/CPath.h"

#include <vector>

namespace Orvane::CP {

// The full paths of what a folder held when this was made, hidden items included, sorted by name; and the
// operations on whole folders.
class CDir {
public:
    explicit CDir(const CPath& folder);

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // With parents, a folder that is there already counts as success.
    static bool create(const CPath& path, bool withParents = true);
    // Copies a folder or file with permissions, modification times and extended attributes; links inside a
    // folder stay links. The target is replaced only once the copy is whole. False when either of the two
    // holds the other.
    static bool copy(const CPath& source, const CPath& target, bool overwrite = false);
    // Puts an item in the target's place, in place of whatever is there: in one step, folders too, where the
    // file system can swap two items.
    static bool replace(const CPath& source, const CPath& target);
    // With all that it holds. Links are removed, never followed.
    static bool remove(const CPath& path);

private:
    std::vector<CPath> m_entries;
};

} // namespace Orvane::CP

using Orvane::CP::CDir;
