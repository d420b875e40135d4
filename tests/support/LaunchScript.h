#pragma once

#include "platform/Workspace.h"

#include <string>
#include <vector>

// Stands in for the desktop while it lives: records the addresses and mails handed to it.
class LaunchScript {
public:
    LaunchScript();

    // From now on the desktop has no program for anything.
    void refuse() { m_accepts = false; }
    // What was handed over since the last call: an address, or a mail's arguments, one to a line.
    std::vector<std::string> takeLaunches() { return std::exchange(m_launches, {}); }

private:
    bool m_accepts = true;
    std::vector<std::string> m_launches;
    Platform::Workspace::ScopedLauncher m_launcher;
};
