#include "desktop/scripting/ScriptServer.h"

#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/ProgramLoop.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTimer>

using namespace Platform;

namespace {

ScriptCommands allCommands()
{
    ScriptCommands commands = ApplicationScriptCommands();
    for (const auto more :
         {FindScriptCommands, RecordScriptCommands, FormatScriptCommands, WindowScriptCommands})
        commands.merge(more());
    return commands;
}

EventReply replyWith(FourCC keyword, EventValue value)
{
    EventReply reply;
    reply.value.set(keyword, std::move(value));
    return reply;
}

// A script is attached from a command's answer until this has passed: what is reported meanwhile, as what
// the work that the application does when idle meets, waits for its next command, which tells it beside its
// answer. Should none come, it is shown to the user.
constexpr auto kAttached = std::chrono::seconds(3);

// The user's own input ends it: what that leads to, and what waits, is the user's to be told.
class UserInput : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
            qApp->removeEventFilter(this);
            FailureReporter::shared().holdUntil({});
        }
        return false;
    }
};

void attach()
{
    static auto& input = *new UserInput; // Outlives the application, which may be made again.
    FailureReporter::shared().holdUntil(std::chrono::steady_clock::now() + kAttached);
    qApp->installEventFilter(&input);
}

// While a command runs, the user can still act in the windows that it shows, as on the Cancel of its
// progress: what that asks is the user's to answer.
class UsersOwnInput : public QObject {
public:
    UsersOwnInput() { qApp->installEventFilter(this); }
    ~UsersOwnInput() override { qApp->removeEventFilter(this); }

    bool isBeingHandled() const { return m_handling; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Until the event loop takes the next events, what the input does is done.
            if (!m_handling) {
                m_handling = true;
                QTimer::singleShot(0, this, [this] { m_handling = false; });
            }
            break;
        default: break;
        }
        return false;
    }

private:
    bool m_handling = false;
};

// Whatever the user would have been asked or warned of is declined, and fails the command.
EventReply runUnattended(Scripting::Request request)
{
    // What was reported since the last command is none of this one's failures.
    std::string notices;
    for (const std::wstring& report : FailureReporter::shared().takeReports())
        notices += (notices.empty() ? "" : "\n") + Common::ToUTF8(report);
    FailureReporter::shared().holdUntil({});
    // What the user is yet to be told, as behind the alert of a failure that the command runs under, stays
    // the user's.
    const FailureReporter::SetAside usersReports;
    std::string failure, firstReported, informed;
    // What the command left reported is presented the latest first; a command that fails after another part
    // has reported why says only that it failed, so the script is told what was reported first.
    bool telling = false;
    const UsersOwnInput usersInput;
    const ScopedAlertPresenter alerts([&](const Alert& alert) {
        if (usersInput.isBeingHandled())
            return alerts.presentBeneath(alert);
        std::string text;
        // A question, told as it stands, would seem to wait for an answer that the script can't give.
        if (!alert.whenUnattended.empty())
            informed += (informed.empty() ? "" : "\n") + Common::ToUTF8(alert.whenUnattended);
        else if (alert.buttons.size() > 1)
            text = Common::LocalString("Quillmark would have asked this, which a script can't answer:") +
                   "\n\n" + Common::ToUTF8(alert.text);
        else if (alert.kind != Alert::Kind::Information)
            text = Common::ToUTF8(alert.text);
        else // What the user would have been told on the way, the script is told beside the answer.
            informed += (informed.empty() ? "" : "\n") + Common::ToUTF8(alert.text);
        if (telling && !text.empty())
            firstReported = text;
        else if (failure.empty())
            failure = text;
        return AlertAnswer{.button = DecliningButton(alert), .unattended = true};
    });
    const ScopedFilePanelPresenter panels([](const FilePanel&) { return FilePanelAnswer{}; });

    ScriptAnswer answer;
    const std::string answerFile = request.answerFile;
    const auto command = allCommands().at(request.command);
    const bool finished = RunReportingFailures([&] { answer = command(ScriptCall(std::move(request))); });
    // What the windows show is read now, as the records of a library that the command opened, one of which
    // may be damaged: what that reading meets is the command's to tell. The states of the commands read the
    // selected record, and the lists the rows that the screen has yet to draw.
    CommandRouter::shared().refresh();
    for (ILibraryWindow* library : QMDocumentController::shared().libraryDocuments())
        library->readShownRows();
    // What a reading on another thread met is reported from this one, once its call comes through.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    for (const std::wstring& notice : FailureReporter::shared().takeNotices())
        notices += (notices.empty() ? "" : "\n") + Common::ToUTF8(notice);
    telling = true;
    FailureReporter::shared().handleReport();
    telling = false;
    if (failure.empty())
        failure = firstReported;
    std::ranges::replace(informed, '\r', '\n');
    if (!informed.empty())
        notices += (notices.empty() ? "" : "\n") + informed;
    CommandRouter::shared().invalidate();

    if (finished && failure.empty()) {
        EventReply reply;
        // The answer may list a million records: it is held as its JSON text alone, and sent from there.
        if (answer.isInAnswerFile()) {
            reply = replyWith(Scripting::kAnswerInFile, true);
        } else if (std::string json = std::move(answer).json();
                   json.size() > kLongAnswer &&
                   WriteAnswerFile(answerFile, [&](const std::function<void(std::string_view)>& write) {
                       write(json);
                   })) {
            reply = replyWith(Scripting::kAnswerInFile, true);
        } else {
            reply = replyWith(Scripting::kAnswer, std::move(json));
        }
        if (!notices.empty())
            reply.value.set(Scripting::kNotices, std::move(notices));
        return reply;
    }
    std::string message = failure.empty() ? Common::LocalString("The command was cancelled.") : failure;
    if (!notices.empty())
        message += "\n" + notices;
    std::ranges::replace(message, '\r', '\n');
    return EventReply::failure(std::move(message));
}

bool launched = false;

EventReply answer(const Event& event, EventConnection&)
{
    Scripting::Request request = Scripting::Request::fromValue(event.parameters);
    if (std::string fault = request.usageFault(); !fault.empty())
        return EventReply::failure(std::move(fault));

    static bool running = false; // A command that waits lets the next script's event through.
    // A script waits for work that goes on under its progress window, such as a sync, but for a quit, which
    // stops it.
    const bool workInFront = QMProgressWindowController::IsWorkOfTheEventLoopInFront();
    // An alert that tells the user of a failure that the application met on its own, as in work done when
    // idle, asks nothing, and with nothing beneath it, holds up no script: it stays up for the user.
    const bool tellingAlone = FailureReporter::shared().isShowing() && LoopsAboveTheProgram() == 1;
    // What launch asks, as whether to open a library of the last session whose data folder has gone, waits
    // for an answer, which a script that waited for launch would wait for too.
    const bool asking = QApplication::activeModalWidget() && !workInFront && !tellingAlone;
    if (running || (!launched && !asking) || CommandRouter::shared().isHeldBack() ||
        (workInFront && request.command != "quit"))
        return replyWith(Scripting::kTryLater, true);
    // A quit declines the dialogs that are up, and is made once their loops have returned, as the script asks
    // again. What the user has yet to read, as the alert of a failure that the application met by itself, and
    // what waits for the script's next command, would go with the application: the script is told it first.
    if (request.command == "quit") {
        const bool declining = LoopsAboveTheProgram() > 0 || asking;
        if (declining && !DeclineModalDialogs())
            return EventReply::failure(
                Common::LocalString("Quillmark is waiting for an answer in one of its windows."));
        std::string unread;
        for (const std::wstring& report : FailureReporter::shared().takeUnread())
            unread += (unread.empty() ? "" : "\n") + Common::ToUTF8(report);
        if (declining || !unread.empty()) {
            EventReply reply = replyWith(Scripting::kTryLater, true);
            std::ranges::replace(unread, '\r', '\n');
            if (!unread.empty())
                reply.value.set(Scripting::kNotices, std::move(unread));
            return reply;
        }
    }
    if (asking)
        return EventReply::failure(
            Common::LocalString("Quillmark is waiting for an answer in one of its windows."));
    const QScopedValueRollback whileRunning(running, true);
    EventReply reply = runUnattended(std::move(request));
    attach();
    // Before the windows that the command opened, or that show once it is done, as the start window does once
    // the last library has closed.
    if (QWidget* alert = tellingAlone ? QApplication::activeModalWidget() : nullptr) {
        QTimer::singleShot(0, alert, [alert] {
            alert->raise();
            alert->activateWindow();
        });
    }
    return reply;
}

} // namespace

ScriptServer::~ScriptServer()
{
    launched = false;
    EventEndpoint::shared().removeHandler(Scripting::kEventClass, Scripting::kRunCommand);
}

void ScriptServer::start()
{
    EventEndpoint::shared().setHandler(Scripting::kEventClass, Scripting::kRunCommand, answer);
}

void ScriptServer::didFinishLaunching()
{
    launched = true;
}
