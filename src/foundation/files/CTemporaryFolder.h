#pragma once

#include "foundation/files/CPath.h"

#include <QTemporaryDir>

namespace Orvane::CP {

// A new folder inside the private temporary folder. It goes, with all that it holds, when this does, and what
// a program stopped on the way left there goes when the next one is made.
class CTemporaryFolder {
public:
    CTemporaryFolder();

    // Both are empty when the folder could not be made.
    CPath path() const { return m_folder.isValid() ? m_folder.path() : QString(); }
    CPath operator/(const CPath& name) const { return m_folder.isValid() ? path() / name : CPath(); }

private:
    QTemporaryDir m_folder;
};

} // namespace Orvane::CP

using Orvane::CP::CTemporaryFolder;
