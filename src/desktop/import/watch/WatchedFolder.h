#pragma once

#include "foundation/files/CPath.h"

#include <QDateTime>

#include <chrono>
#include <map>
#include <vector>

// The folder whose PDFs are imported without being asked, and then moved into its subfolder "Imported". It
// tells the user of each trouble once.
class WatchedFolder {
public:
    // A file counts as still being written until it has stayed the same for `settleTime`.
    WatchedFolder(CPath path, std::chrono::milliseconds settleTime);

    const CPath& path() const { return m_path; }
    // Those that are whole, can be moved, and have not been dealt with. Moves that failed are tried again
    // first.
    std::vector<CPath> filesToImport();
    // Whether the last look found a file that was still being written.
    bool hasUnsettledFiles() const { return m_hasUnsettledFiles; }

    // After a file's import, whether or not it failed; it won't be offered again, whether or not it can be
    // moved.
    void moveAway(const CPath& file);

private:
    enum class State { Waiting, Imported };

    struct Sighting {
        qint64 size;
        QDateTime modified;
        QDateTime since;
        State state = State::Waiting;
    };

    void look();
    bool isSettled(const CPath& file, const Sighting& sighting) const;
    CPath importedFolder() const;
    bool createImportedFolder();
    bool move(const CPath& file);

    CPath m_path;
    std::chrono::milliseconds m_settleTime;
    std::map<CPath, Sighting> m_files;
    bool m_hasUnsettledFiles = false;
    bool m_reportedMissing = false;
    bool m_reportedImportedFolder = false;
};
