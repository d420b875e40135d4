#pragma once

#include "foundation/files/CPath.h"

#include <QProcess>

// The real desktop application as a process of its own, with one library open, for as long as this lives.
class RunningDesktop {
public:
    // Returns when it answers the add-in; throws if it never does.
    explicit RunningDesktop(const CPath& library);
    ~RunningDesktop();

    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};
