#include "desktop/customizer/PrivilegedRunner.h"

#include <QProcess>
#include <QStandardPaths>

namespace Customizer {

namespace {

int runThroughPkexec(const QString& program, const QStringList& arguments, QByteArray& output)
{
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return PrivilegedRunner::kNoWay;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(pkexec, QStringList{program} + arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return PrivilegedRunner::kNoWay;
    output = process.readAll();
    // pkexec answers 126 when the prompt was dismissed and 127 when the rights were refused.
    if (process.exitStatus() != QProcess::NormalExit)
        return PrivilegedRunner::kRefused;
    return process.exitCode() == 127 ? PrivilegedRunner::kRefused : process.exitCode();
}

PrivilegedRunner::Run& current()
{
    static PrivilegedRunner::Run run = runThroughPkexec;
    return run;
}

} // namespace

int PrivilegedRunner::run(const QString& program, const QStringList& arguments, QByteArray& output)
{
    return current()(program, arguments, output);
}

PrivilegedRunner::Scoped::Scoped(Run run) : m_previous(std::exchange(current(), std::move(run))) {}

PrivilegedRunner::Scoped::~Scoped()
{
    current() = std::move(m_previous);
}

} // namespace Customizer
