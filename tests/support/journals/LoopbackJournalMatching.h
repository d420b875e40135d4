#pragma once

#include "support/LoopbackProgram.h"

#include <string>
#include <vector>

// The journal-matching service of tests/support/journals/server on a free port of 127.0.0.1, with one
// account. Settings.xml points the web services at it.
class LoopbackJournalMatching {
public:
    static constexpr const char* kUser = "writer@example.invalid";
    static constexpr const char* kPassword = "correct horse";

    // `sync` is more of Settings.xml's sync settings, as "<enable-logs>on</enable-logs>".
    explicit LoopbackJournalMatching(const std::string& sync = {});

    std::string address() const { return m_server.address(); }
    // The next call of the method, as "Venuefit.addCitations", is answered so many seconds later.
    void stall(const std::string& method, int seconds)
    {
        m_server.get("/control?stall=" + std::to_string(seconds) + "&method=" + method);
    }
    // The calls it was asked, each its method and arguments, since the last call.
    std::vector<std::string> takeRequests() { return m_server.takeRequests(); }

private:
    LoopbackProgram m_server{"journal_matching"};
};
