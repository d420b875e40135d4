#pragma once

#include "support/TemporaryFolder.h"

#include <QProcess>

#include <string>
#include <vector>

// The journal-matching service of tests/support/journals/server on a free port of 127.0.0.1, with one
// account. Settings.xml points the web services at it.
class LoopbackJournalMatching {
public:
    static constexpr const char* kUser = "writer@example.invalid";
    static constexpr const char* kPassword = "correct horse";

    LoopbackJournalMatching();
    ~LoopbackJournalMatching();

    std::string address() const;
    // The calls it was asked, each its method and arguments, since the last call.
    std::vector<std::string> takeRequests();

private:
    TemporaryFolder m_folder;
    QProcess m_process;
    int m_port = 0;
};
