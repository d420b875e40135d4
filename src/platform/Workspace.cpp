/*
 * Starts other programs by one path: start(), open() and composeMail() each pass a command line to
 * launch(), which gives it to the ScopedLauncher in force or else to a QProcess without an owner.
 * The failure callback runs at once when the program can't be started, and from the event loop
 * when it soon exits with an error. defaultApplicationName() stands apart and blocks for its
 * answer.
 */
#include "platform/Workspace.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace Platform::Workspace {
namespace {

using namespace std::chrono_literals;

// The helper may last as long as the program that it starts; a failure later than this is that program's.
constexpr auto kTimeToFail = 5s;
constexpr int kQueryTimeoutMs = 2000;

ScopedLauncher::Launch& currentLauncher()
{
    static ScopedLauncher::Launch launch;
    return launch;
}

void launch(const QString& program, const QStringList& arguments, std::function<void()> onFailure)
{
    if (currentLauncher()) {
        if (!currentLauncher()(program, arguments))
            onFailure();
        return;
    }

    // Without a parent and in a session of its own, so that what it starts outlives us.
    auto* process = new QProcess;
    process->setChildProcessModifier([] { ::setsid(); });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The deadline is captured here and so counts from the launch: exit code 3 after one second
    // calls onFailure, the same code after ten seconds doesn't.
    QObject::connect(process, &QProcess::finished, [=, deadline = QDeadlineTimer(kTimeToFail)](int exitCode) {
        process->deleteLater();
        if (exitCode != 0 && !deadline.hasExpired())
            onFailure();
    });
    process->start(program, arguments);
    // No finished signal comes for a program that never started, so that case is cleaned up and
    // reported here.
    if (!process->waitForStarted()) {
        delete process;
        onFailure();
    }
}

} // namespace

void start(const QString& program, const QStringList& arguments, std::function<void()> onFailure)
{
    launch(program, arguments, std::move(onFailure));
}

void open(const QUrl& url, std::function<void()> onFailure)
{
    // A scheme also keeps the address from being read as an option.
    if (!url.isValid() || url.isRelative())
        return onFailure();
    launch("xdg-open", {url.toString(QUrl::FullyEncoded)}, std::move(onFailure));
}

void composeMail(const Mail& mail, std::function<void()> onFailure)
{
    QStringList arguments{"--utf8"};
    if (!mail.subject.isEmpty())
        arguments << "--subject" << mail.subject;
    // The pair is replaced first, so that "\r\n" becomes one line feed and not two.
    if (!mail.body.isEmpty())
        arguments << "--body" << QString(mail.body).replace("\r\n", "\n").replace('\r', '\n');
    for (const QString& file : mail.attachments)
        arguments << "--attach" << QFileInfo(file).absoluteFilePath();
    launch("xdg-email", arguments, std::move(onFailure));
}

QString defaultApplicationName(const QString& mimeType)
{
    QProcess query;
    query.start("xdg-mime", {"query", "default", mimeType});
    query.waitForFinished(kQueryTimeoutMs);
    const QString entryName = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryName));
    if (entry.fileName().isEmpty() || !entry.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : entry.readAll().split('\n')) {
        // The first match wins, and translated entries such as "Name[de]=" don't match. Only the
        // first "=" separates: "Name=A=B" gives "A=B".
        if (line.startsWith("Name="))
            return QString::fromUtf8(line).section('=', 1).trimmed();
    }
    return {};
}

// Launchers nest: each keeps the one that it displaced and puts it back, so they must be destroyed
// in the reverse order of their creation.
ScopedLauncher::ScopedLauncher(Launch launch)
    : m_previous(std::exchange(currentLauncher(), std::move(launch)))
{
}

ScopedLauncher::~ScopedLauncher()
{
    currentLauncher() = std::move(m_previous);
}

} // namespace Platform::Workspace
