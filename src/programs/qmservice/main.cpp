#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"
#include "platform/clipboard/X11ClipboardOwner.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/events/ServiceEvents.h"
#include "programs/qmservice/ResultsWindow.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// Finds and cites references from any program: the desktop's actions and shortcuts start it.
using namespace Platform;
using namespace Services;

namespace {

enum ExitCode { Success = 0, Failure = 1, WrongUsage = 2 };

constexpr qint64 kLaunchTimeoutMs = 30'000;

std::shared_ptr<EventConnection> connection(bool launch, bool toFront = false)
{
    if (auto running = EventEndpoint::shared().connectTo(kDesktopProgram); running || !launch)
        return running;
    const QString application = Folders::programs() + "/quillmark";
    if (!QProcess::startDetached(application, toFront ? QStringList() : QStringList{"--background"}))
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kLaunchTimeoutMs) {
        if (auto started = EventEndpoint::shared().connectTo(kDesktopProgram))
            return started;
        QThread::msleep(200);
    }
    return nullptr;
}

// The running application, asked request by request. Once one has gone unanswered, as when the application
// has stopped or hangs, those after it fail at once with the same reason, rather than each waiting out its
// time while the window that asks them can't be used.
class DesktopLink {
public:
    explicit DesktopLink(std::shared_ptr<EventConnection> connection) : m_connection(std::move(connection)) {}

    EventReply call(Request request, EventValue parameters = {})
    {
        if (m_unanswered)
            return *m_unanswered;
        EventReply reply = m_connection->call({kEventClass, request, std::move(parameters)});
        // The link tells of "the other program", which the user knows as Quillmark.
        if (reply.error == EventError::Disconnected)
            reply.message = Common::LocalString("Quillmark is no longer running.");
        else if (reply.error == EventError::TimedOut)
            reply.message = Common::LocalString("Quillmark did not answer in time.");
        else if (reply.error == EventError::NotHandled)
            reply.message = Common::LocalString("Quillmark does not understand the request.");
        if (reply.error == EventError::TimedOut || reply.error == EventError::Disconnected)
            m_unanswered = reply;
        return reply;
    }

    std::optional<EventValue> ask(Request request, EventValue parameters = {})
    {
        EventReply reply = call(request, std::move(parameters));
        return reply.ok() ? std::optional(std::move(reply.value)) : std::nullopt;
    }

    EventConnection& connection() const { return *m_connection; }

private:
    std::shared_ptr<EventConnection> m_connection;
    std::optional<EventReply> m_unanswered;
};

// What the user is told of a request that failed: what failed, and then why, in the words of the application
// that failed it, or of the link to it for one that never had its answer.
std::string failure(const std::string& what, const EventReply& reply)
{
    return reply.message.empty() ? what : what + "\n\n" + reply.message;
}

// On standard error too, for whoever started us from a terminal, and there followed by what the caller
// is told when that differs.
void showError(const std::string& message, bool justOK = false, const std::string& toCaller = {})
{
    std::cerr << "qmservice: " << message << std::endl;
    if (!toCaller.empty())
        std::cerr << "qmservice: " << toCaller << std::endl;
    const std::wstring showQuillmark = Common::wLocalString("Show Quillmark");
    std::vector<std::wstring> buttons{Common::wLocalString("OK")};
    if (!justOK)
        buttons.push_back(showQuillmark);
    const Alert alert{.text = Common::UTF8ToWide(message), .buttons = buttons};
    if (PresentAlert(alert).button == 1) {
        // With no files, the application comes to the front.
        if (const auto quillmark = connection(true, true))
            quillmark->post({kCoreEventClass, kOpenDocuments, EventValue::List()});
    }
}

// While it lives, the events of that id that the desktop application sends us.
class EndpointHandler {
public:
    EndpointHandler(Request id, EventEndpoint::Handler handler) : m_id(id)
    {
        EventEndpoint::shared().setHandler(kEventClass, id, std::move(handler));
    }
    ~EndpointHandler() { EventEndpoint::shared().removeHandler(kEventClass, m_id); }
    EndpointHandler(const EndpointHandler&) = delete;
    EndpointHandler& operator=(const EndpointHandler&) = delete;

private:
    Request m_id;
};

// Why the application can't serve, shown to the user; the caller is told that it couldn't be reached.
void refuse(const std::string& why)
{
    showError(why, false, Common::LocalString("Could Not Establish Communications with Quillmark."));
}

bool canServe(DesktopLink& quillmark)
{
    const EventReply status = quillmark.call(kStatus);
    const bool* canServe = status.ok() ? status.value[kCanServe].get<bool>() : nullptr;
    if (canServe && *canServe)
        return true;
    const std::string* message = canServe ? status.value[kMessage].get<std::string>() : nullptr;
    refuse(message ? *message : failure(Common::LocalString("Can't determine Quillmark status."), status));
    return false;
}

std::string text(const EventValue& reply, Keyword keyword)
{
    return reply[keyword].valueOr(std::string());
}

// The text of a citation on the clipboard.
class CitationText : public ClipboardContents {
public:
    explicit CitationText(std::string text) : m_text(std::move(text)) {}

    std::vector<std::string> types() const override { return {"text/plain;charset=utf-8", "text/plain"}; }
    void write(const std::string&, const Put& put) const override { put(m_text); }

private:
    std::string m_text;
};

// Whether another program reads what is printed, as X=$(qmservice cite) does, or a file keeps it.
bool outputIsRead()
{
    struct stat output{};
    return ::fstat(STDOUT_FILENO, &output) == 0 && (S_ISFIFO(output.st_mode) || S_ISREG(output.st_mode));
}

// Printed, and where the output is read, that is all: the clipboard, which the program that holds it must
// serve, would keep the program from ending. Else, in a terminal or from the desktop's actions, it goes on
// the clipboard too, and to the clipboard manager where one runs; without one, the program stays while the
// text is its to give.
int deliver(const std::string& result)
{
    std::cout << result << std::endl;
    if (outputIsRead())
        return Success;
    const std::unique_ptr<X11ClipboardOwner> clipboard = X11ClipboardOwner::connect();
    if (!clipboard || !clipboard->offer(std::make_shared<CitationText>(result)) || clipboard->handOver())
        return Success;
    if (::isatty(STDOUT_FILENO) != 0)
        std::cerr << Common::LocalString(
                         "qmservice: no clipboard manager runs to keep the citation, so this "
                         "program keeps it on the clipboard until another copy takes its place.")
                  << std::endl;
    constexpr auto kLookAgain = std::chrono::milliseconds(100);
    while (clipboard->owns())
        std::this_thread::sleep_for(kLookAgain);
    return Success;
}

int cite()
{
    const auto running = connection(false);
    if (!running) {
        refuse(Common::LocalString("Can't determine Quillmark status."));
        return Failure;
    }
    DesktopLink quillmark(running);
    if (!canServe(quillmark))
        return Failure;
    const EventReply reply = quillmark.call(kSelectionCitation);
    if (reply.error == EventError::Failed) {
        // The application says why; that is the user's answer, not that nothing was selected.
        showError(failure(Common::LocalString("Could not get citation data."), reply));
        return Failure;
    }
    if (!reply.ok()) {
        std::cerr << "qmservice: " << failure(Common::LocalString("Could not connect to Quillmark"), reply)
                  << std::endl;
        return Failure;
    }
    const std::string citation = text(reply.value, kCitation);
    if (citation.size() <= 2) {
        showError(
            Common::LocalString("There are no references selected in the frontmost Quillmark library."));
        return Failure;
    }
    return deliver(citation);
}

EventReply askOfRow(DesktopLink& quillmark, Request request, int row)
{
    EventValue parameters;
    parameters.set(kRow, std::int64_t{row});
    return quillmark.call(request, std::move(parameters));
}

std::optional<HitsModel::Row> fetchRow(DesktopLink& quillmark, int row)
{
    EventValue parameters;
    parameters.set(kRow, std::int64_t{row});
    const std::optional<EventValue> reply = quillmark.ask(kRowFields, std::move(parameters));
    if (!reply)
        return std::nullopt;
    const auto field = [&](Keyword keyword) { return QString::fromStdString(text(*reply, keyword)); };
    return HitsModel::Row{field(kAuthor), field(kYear), field(kTitle), field(kLibrary)};
}

int find(const QString& given)
{
    // A second find while the first one's window is open ends at once.
    QLockFile finding(Folders::runtime() + "/qmservice-find.lock");
    if (!finding.tryLock(0))
        return Success;

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString selected = !given.isEmpty()                 ? given
                             : clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection)
                                                              : clipboard->text();
    if (selected.trimmed().isEmpty()) {
        showError(Common::LocalString("Pasteboard does not contain a string."));
        return Failure;
    }
    const auto running = connection(true);
    if (!running) {
        showError(Common::LocalString("Could Not Launch Quillmark."));
        return Failure;
    }
    DesktopLink quillmark(running);
    if (!canServe(quillmark))
        return Failure;
    EventValue parameters;
    parameters.set(kText, selected.toStdString());
    const EventReply reply = quillmark.call(kFind, std::move(parameters));
    if (!reply.ok()) {
        // The application has told why its search failed, or the request had no answer.
        showError(failure(Common::LocalString(reply.error == EventError::Failed
                                                  ? "Quillmark could not search its libraries."
                                                  : "Could not connect to Quillmark"),
                          reply));
        return Failure;
    }
    const std::int64_t count = reply.value[kCitation].valueOr(std::int64_t{0});
    if (count <= 0 || count > std::numeric_limits<int>::max()) {
        showError(Common::LocalString("No matching records were found."), true);
        return Failure;
    }

    ResultsWindow window(
        static_cast<int>(count), [&](int row) { return fetchRow(quillmark, row); },
        [&](int row) {
            const EventReply reply = askOfRow(quillmark, kRowReference, row);
            if (!reply.ok())
                return ResultsWindow::Description{
                    .failure = QString::fromStdString(
                        reply.message.empty() ? Common::LocalString("Error: Unable to format citation")
                                              : reply.message)};
            return ResultsWindow::Description{.html = QString::fromStdString(text(reply.value, kCitation))};
        },
        [&](int column, bool descending) {
            EventValue order;
            order.set(kSortField, std::int64_t{column == 1 ? 1 : column == 2 ? 2 : 0});
            order.set(kDescending, descending);
            const std::optional<EventValue> reply = quillmark.ask(kSort, std::move(order));
            return reply && (*reply)[kSorted].valueOr(false);
        },
        [&] {
            EventValue topic;
            topic.set(kHelpTopic, std::string("Find and Cite"));
            quillmark.connection().post({kEventClass, kHelp, std::move(topic)});
        });
    if (window.exec() != QDialog::Accepted || !window.chosenRow())
        return Success;
    const EventReply chosen = askOfRow(quillmark, kRowCitation, *window.chosenRow());
    const std::string citation = text(chosen.value, kCitation);
    if (citation.empty()) {
        showError(failure(Common::LocalString("Could not get citation data."), chosen));
        return Failure;
    }
    finding.unlock();
    return deliver(selected.toStdString() + citation);
}

// The RTF of the file named, or else of the clipboard.
QByteArray manuscript(const QString& given)
{
    if (!given.isEmpty()) {
        QFile file(given);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    for (const QString& type : {"text/rtf", "application/rtf", "text/richtext"}) {
        if (offered && offered->hasFormat(type))
            return offered->data(type);
    }
    return {};
}

// Hands the manuscript to the scan window in a file of our own, which goes when that window has closed.
int scan(const QString& given)
{
    const QByteArray rtf = manuscript(given);
    if (rtf.isEmpty()) {
        showError(
            given.isEmpty()
                ? Common::LocalString("Pasteboard doesn't contain RTF.")
                : qLocalString("“%@” could not be read.", QFileInfo(given).absoluteFilePath()).toStdString());
        return Failure;
    }
    const QTemporaryDir folder(QDir::tempPath() + "/qmservice-XXXXXX"); // Only we may enter it.
    QFile file(folder.filePath(given.isEmpty() ? "Manuscript.rtf" : QFileInfo(given).fileName()));
    if (!folder.isValid() ||
        !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(rtf) != rtf.size() || !file.flush()) {
        showError(Common::LocalString("The manuscript could not be written to a temporary file."));
        return Failure;
    }
    file.close();
    const auto running = connection(true);
    if (!running) {
        showError(Common::LocalString("Could Not Launch Quillmark."));
        return Failure;
    }
    DesktopLink quillmark(running);
    if (!canServe(quillmark))
        return Failure;

    // Either may come while the request waits for its answer, before the loop runs that they would end.
    std::optional<int> ended;
    const auto end = [&ended](int code) {
        ended = code;
        QApplication::exit(code);
    };
    EndpointHandler complete(kScanComplete, [&](const Platform::Event&, EventConnection&) {
        end(Success);
        return EventReply();
    });
    // Gone before its scan window closed: the scan wasn't seen to its end.
    const QObject scanning;
    QObject::connect(running.get(), &EventConnection::closed, &scanning, [&] {
        std::cerr << "qmservice: "
                  << Common::LocalString("Quillmark quit before the manuscript's scan window closed.")
                  << std::endl;
        end(Failure);
    });
    EventValue parameters;
    parameters.set(kPath, file.fileName().toStdString());
    if (!given.isEmpty())
        parameters.set(kPaper, QFileInfo(given).absoluteFilePath().toStdString());
    const EventReply reply = quillmark.call(kScan, std::move(parameters));
    // The application has shown the user why it couldn't scan the manuscript.
    if (!reply.ok()) {
        std::cerr << "qmservice: " << reply.message << std::endl;
        return Failure;
    }
    return ended ? *ended : QApplication::exec();
}

int usage()
{
    std::cerr
        << "Usage: qmservice find [TEXT] | qmservice cite | qmservice scan [FILE]\n\n"
           "find: finds references for the text, or else the selected text, in the open libraries of\n"
           "      Quillmark, and gives the text followed by the citation of the one that you pick.\n"
           "cite: gives the citations of the references selected in the frontmost library.\n"
           "scan: opens the RTF manuscript, or else the RTF on the clipboard, in Quillmark's scan window,\n"
           "      and waits until that window has closed.\n\n"
           "What find and cite give goes to the clipboard and to standard output.\n";
    return WrongUsage;
}

} // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setApplicationName("qmservice");
    QApplication::setDesktopFileName("qmservice");
    QApplication::setQuitOnLastWindowClosed(false);
    SetUpLook();
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == "find" && arguments.size() <= 2)
        return find(arguments.value(1));
    if (arguments.value(0) == "cite" && arguments.size() == 1)
        return cite();
    if (arguments.value(0) == "scan" && arguments.size() <= 2)
        return scan(arguments.value(1));
    return usage();
}
