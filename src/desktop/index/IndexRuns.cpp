#include "desktop/index/IndexRuns.h"

#include "platform/Folders.h"

IndexRuns::IndexRuns()
{
    m_process.setProgram(Platform::Folders::programs() + "/qmindex");
    // What it couldn't index it says on the application's own error output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::finished, this, &IndexRuns::startNext);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startNext();
    });
}

void IndexRuns::request(const QString& dataFolder)
{
    if (!m_due.contains(dataFolder))
        m_due << dataFolder;
    if (m_process.state() == QProcess::NotRunning)
        startNext();
}

void IndexRuns::startNext()
{
    if (m_due.isEmpty())
        return;
    m_process.setArguments({"index", m_due.takeFirst()});
    m_process.start();
}
