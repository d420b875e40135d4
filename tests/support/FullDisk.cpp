/*
 * Mounts a small tmpfs in a temporary folder and fills it with one file or, where the mount fails,
 * sets this process's file size limit to zero. m_full pairs fill() with makeRoom(): a repeated
 * call does nothing, and the saved limit and handler aren't overwritten.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kSize = "size=24m";

} // namespace

FullDisk::FullDisk() : m_path(m_folder / "disk")
{
    QDir().mkpath(m_path.qstring());
    m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", kSize, "tmpfs", m_path.qstring()}) == 0;
}

FullDisk::~FullDisk()
{
    // Needed without a mount too, as the limit belongs to the process and would outlive the
    // object.
    makeRoom();
    if (m_mounted)
        QProcess::execute("umount", {"-l", m_path.qstring()});
}

void FullDisk::fill(std::size_t room)
{
    if (m_full)
        return;
    m_full = true;
    if (!m_mounted) {
        // Going past the limit raises SIGXFSZ, which ends the process by default; with it ignored,
        // the write fails instead.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_limit);
        const rlimit none{0, m_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
        return;
    }
    // Large pieces first, then small ones for what is left between them.
    const int filler = ::open((m_path / ".filler").utf8().c_str(), O_WRONLY | O_CREAT, 0600);
    for (const std::size_t size : {1 << 20, 1 << 12, 1}) {
        const std::string piece(size, 'f');
        while (::write(filler, piece.data(), size) > 0) {
        }
    }
    // Cuts the end off the filler: a length of 10000 with a room of 4096 becomes 5904, and a room
    // beyond the length gives 0.
    if (room > 0)
        (void)::ftruncate(filler, std::max<off_t>(::lseek(filler, 0, SEEK_END) - off_t(room), 0));
    ::close(filler);
}

void FullDisk::makeRoom()
{
    if (!m_full)
        return;
    m_full = false;
    if (m_mounted) {
        std::remove((m_path / ".filler").utf8().c_str());
    } else {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_handler);
    }
}
