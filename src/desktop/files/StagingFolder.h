#pragma once

#include "foundation/files/CPath.h"

#include <QTemporaryDir>

// A hidden folder of a unique name, in which a library is made whole before it takes its place. It lies
// beside that place, so that putting the library there is a matter of renaming. It goes when this does.
class StagingFolder {
public:
    explicit StagingFolder(const CPath& target);

    bool isValid() const { return m_folder.isValid(); }
    // A library's path in the folder.
    CPath library(const wchar_t* name) const;
    // Puts a library of this folder at the target, in place of any that is there. After a failure the
    // target is as it was.
    [[nodiscard]] bool install(const CPath& staged);

private:
    CPath m_target;
    QTemporaryDir m_folder;
};
