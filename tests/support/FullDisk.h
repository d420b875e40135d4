#pragma once

#include "foundation/files/CPath.h"
#include "support/TemporaryFolder.h"

#include <sys/resource.h>

// A folder on a small disk of its own, which can be filled up to its last byte. Where mounting a file system
// is refused, the full disk is imitated by a limit of no bytes on the files that this process may write.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const CPath& path() const { return m_path; }
    // A disk of its own, so that other programs meet it full too.
    bool isMounted() const { return m_mounted; }

    // Leaves about so many bytes, where the disk is one of its own.
    void fill(std::size_t room = 0);
    void makeRoom();

private:
    TemporaryFolder m_folder;
    CPath m_path;
    bool m_mounted = false;
    bool m_full = false;
    rlimit m_limit{};
    void (*m_handler)(int) = nullptr;
};
