#pragma once

#include "foundation/files/CPath.h"

#include <QProcess>

#include <vector>

// The real desktop application as a process of its own, with its libraries open, for as long as this lives.
class RunningDesktop {
public:
    enum class Formatting {
        AsAsked,
        // Each request of the add-in is taken and then held, unformatted and unanswered, until letFormat:
        // a test can stop the application while one is, whatever the machine's speed.
        Held,
    };

    // Returns when it answers the add-in; throws if it never does.
    explicit RunningDesktop(const CPath& library, Formatting formatting = Formatting::AsAsked);
    // With each of these open.
    explicit RunningDesktop(const std::vector<CPath>& libraries, Formatting formatting = Formatting::AsAsked);
    ~RunningDesktop();

    qint64 processId() const { return m_process.processId(); }
    // For an application whose formatting is held: formats what it holds, and what it is asked from now on.
    void letFormat() const;

private:
    QProcess m_process;
    bool m_wroteSettings = false;
};
