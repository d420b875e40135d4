#include "addin/link/DesktopApplication.h"

#include "addin/document/WTProgress.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/messages/Failures.h"
#include "citation/automation/Dispatch.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>

using namespace Automation;
using namespace std::chrono_literals;
using Platform::EventConnection;

namespace {

constexpr auto kLongestStart = 60s;
// It may begin with a question to the user, which then is no reason to wait on.
constexpr auto kLongestWaitWhileBusy = 5s;
constexpr auto kRetryInterval = 20ms;

void letTimePass()
{
    QEventLoop loop;
    QTimer::singleShot(kRetryInterval, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void refuseLaunch(const std::wstring& reason, const QString& program)
{
    RefuseCommand(wLocalString("%@\r\r%@", reason, program));
}

pid_t launch(const QString& program)
{
    if (program.isEmpty())
        RefuseCommand(wLocalString("Could not find a copy of “%@” to launch.", "Quillmark R7"));
    QProcess process;
    process.setProgram(program);
    process.setArguments({"--background"}); // Or what the user types next would go to a library.
    // Whoever reads the word processor's output must not have to wait for this one to end.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 processId = 0;
    if (!process.startDetached(&processId))
        refuseLaunch(wLocalString("Quillmark could not be started."), program);
    return static_cast<pid_t>(processId);
}

// It listens from its first moment, but answers only once its engine is loaded.
void waitUntilReady(EventConnection& link, QDeadlineTimer deadline, const WTProgress::Waiting& waiting)
{
    for (; link.isOpen() && !deadline.hasExpired(); letTimePass()) {
        const Platform::EventReply reply =
            link.call(MakeCall(0, ServerCall::CanService), kLongestStart, [&] { return waiting.serve(); });
        if (reply.error == Platform::EventError::Cancelled)
            throw CUserException();
        if (reply.value[Platform::kResult].valueOr(false))
            return;
        if (reply.ok())
            deadline = std::min(deadline, QDeadlineTimer(kLongestWaitWhileBusy));
    }
}

} // namespace

QString GetAppURL()
{
    const QFileInfo program(Platform::Folders::programs() + "/quillmark");
    return program.isFile() && program.isExecutable() ? program.filePath() : QString();
}

std::shared_ptr<EventConnection> RunningServer()
{
    auto link = Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram);
    if (link)
        InkwAEHandler::sharedInstance().watch(*link);
    return link;
}

std::shared_ptr<EventConnection> EnsureServerIsRunning(const QString& program)
{
    if (auto link = RunningServer())
        return link;

    const pid_t processId = launch(program);
    {
        // Waited for as a call is, with a Cancel once it takes long.
        const WTProgress::Waiting waiting(wLocalString("Starting Quillmark…"));
        for (const QDeadlineTimer deadline(kLongestStart); !deadline.hasExpired(); letTimePass()) {
            if (!waiting.serve())
                throw CUserException();
            // Asked first: it also ends when it finds that another copy has just begun to listen.
            const bool hasEnded = ::kill(processId, 0) != 0;
            if (auto link = RunningServer()) {
                waitUntilReady(*link, deadline, waiting);
                return link;
            }
            if (hasEnded)
                break;
        }
    }
    refuseLaunch(wLocalString("Quillmark was started, but does not answer."), program);
}

std::shared_ptr<EventConnection> EnsureServerIsRunning()
{
    auto link = RunningServer();
    return link ? link : EnsureServerIsRunning(GetAppURL());
}
