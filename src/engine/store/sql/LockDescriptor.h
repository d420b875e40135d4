#pragma once

#include <functional>
#include <string>

namespace Engine {

class LockThread;

// A descriptor for the locks that this process holds on a file, which no program that it starts shares.
//
// A started program is a copy of the thread that starts it, descriptors and all, until it runs what it was
// started for; a lock that belongs to an open file description then belongs to both. Killed in between, this
// process would leave its lock to that copy. So these descriptors live in a table of their own, on one thread
// that only opens, locks and closes them, and they mean nothing on any other. Closing one, as the process's
// end does, ends its locks. Where the system can't give the thread a table of its own (before Linux 5.9),
// they are in the process's table, which a started program copies until it runs: there the locks are
// undone before the close, so that at least a library closed meanwhile leaves that program none of them.
class LockDescriptor {
public:
    // Opens the file to read and has `lock` lock it, there; `lock` is to be quick, and to start nothing.
    // `unlock` undoes it. Where the file can't be opened, `error` says why.
    LockDescriptor(const std::string& path, const std::function<bool(int descriptor)>& lock,
                   std::function<void(int descriptor)> unlock);
    ~LockDescriptor();
    LockDescriptor(const LockDescriptor&) = delete;
    LockDescriptor& operator=(const LockDescriptor&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    int error() const { return m_error; }
    // What `lock` answered.
    bool isLocked() const { return m_locked; }

private:
    LockThread* m_thread;
    std::function<void(int)> m_unlock;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_locked = false;
};

} // namespace Engine
