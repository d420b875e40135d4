/*
 * Starts a tool as a child process, waits for the line that ends in its port, and keeps that port
 * for address() and get(). So start() has to succeed before get() can ask for a page. The tool's
 * requests come back through a log in its folder, which takeRequests() reads and removes.
 */
#include "support/LoopbackProgram.h"

#include "platform/Folders.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <unistd.h>

void LoopbackProgram::start(const QString& account, const QStringList& arguments, int port)
{
    // Its errors appear among the test's own, while its standard output stays readable here for
    // the port.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program ends with the test's, also one that crashes or that a time-out kills, where it went on
    // serving, its folder and port taken, until the machine stopped.
    m_process.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent ended before prctl() took effect, no signal would come; the child by then
        // has another parent and leaves by itself.
        if (::getppid() != parent)
            ::_exit(EXIT_FAILURE);
    });
    m_process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/" + m_tool),
                    QStringList{"--port", QString::number(port), "--data", m_folder.path().qstring(),
                                "--account", account} +
                        arguments);
    // The wait ends with a line, with the program's exit or after 20 seconds; the second check
    // tells the first of these from the others.
    if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                         20000) ||
        !m_process.canReadLine())
        throw std::runtime_error(m_tool.toStdString() + " did not start");
    // The last word of the line: "Listening on 8080" gives 8080.
    m_port = QString(m_process.readLine()).trimmed().section(' ', -1).toInt();
}

void LoopbackProgram::get(const std::string& path) const
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QString::fromStdString(address() + path))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply emits finished after an error as well, so a refused connection ends the loop too.
    loop.exec();
    reply->deleteLater();
}

void LoopbackProgram::stop()
{
    m_process.kill();
    m_process.waitForFinished();
}

std::vector<std::string> LoopbackProgram::takeRequests() const
{
    QFile file(m_folder.path().qstring() + "/requests.log");
    std::vector<std::string> lines;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        }
        file.close();
        file.remove();
    }
    return lines;
}
