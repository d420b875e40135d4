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

std::optional<EventValue> ask(EventConnection& quillmark, Request request, EventValue parameters = {})
{
    EventReply reply = quillmark.call({kEventClass, request, std::move(parameters)});
    return reply.ok() ? std::optional(std::move(reply.value)) : std::nullopt;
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

bool canServe(EventConnection& quillmark)
{
    const std::optional<EventValue> status = ask(quillmark, kStatus);
    const bool* canServe = status ? (*status)[kCanServe].get<bool>() : nullptr;
    if (canServe && *canServe)
        return true;
    const std::string* message = canServe ? (*status)[kMessage].get<std::string>() : nullptr;
    refuse(message ? *message : Common::LocalString("Can't determine Quillmark status."));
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
    const auto quillmark = connection(false);
    if (!quillmark) {
        refuse(Common::LocalString("Can't determine Quillmark status."));
        return Failure;
    }
    if (!canServe(*quillmark))
        return Failure;
    const EventReply reply = quillmark->call({kEventClass, kSelectionCitation, {}});
    if (reply.error == EventError::Failed) {
        // The application says why; that is the user's answer, not that nothing was selected.
        const std::string failed = Common::LocalString("Could not get citation data.");
        showError(reply.message.empty() ? failed : failed + "\n\n" + reply.message);
        return Failure;
    }
    if (!reply.ok()) {
        std::cerr << "qmservice: " << Common::LocalString("Could not connect to Quillmark") << std::endl;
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

std::string rowText(EventConnection& quillmark, Request request, int row)
{
    EventValue parameters;
    parameters.set(kRow, std::int64_t{row});
    const std::optional<EventValue> reply = ask(quillmark, request, std::move(parameters));
    return reply ? text(*reply, kCitation) : std::string();
}

std::optional<HitsModel::Row> fetchRow(EventConnection& quillmark, int row)
{
    EventValue parameters;
    parameters.set(kRow, std::int64_t{row});
    const std::optional<EventValue> reply = ask(quillmark, kRowFields, std::move(parameters));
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
    const auto quillmark = connection(true);
    if (!quillmark) {
        showError(Common::LocalString("Could Not Launch Quillmark."));
        return Failure;
    }
    if (!canServe(*quillmark))
        return Failure;
    EventValue parameters;
    parameters.set(kText, selected.toStdString());
    const std::optional<EventValue> reply = ask(*quillmark, kFind, std::move(parameters));
    if (!reply) {
        showError(Common::LocalString("Could not connect to Quillmark"));
        return Failure;
    }
    const std::int64_t count = (*reply)[kCitation].valueOr(std::int64_t{0});
    if (count <= 0 || count > std::numeric_limits<int>::max()) {
        showError(Common::LocalString("No matching records were found."), true);
        return Failure;
    }

    ResultsWindow window(
        static_cast<int>(count), [&](int row) { return fetchRow(*quillmark, row); },
        [&](int row) { return QString::fromStdString(rowText(*quillmark, kRowReference, row)); },
        [&](int column, bool descending) {
            EventValue order;
            order.set(kSortField, std::int64_t{column == 1 ? 1 : column == 2 ? 2 : 0});
            order.set(kDescending, descending);
            const std::optional<EventValue> reply = ask(*quillmark, kSort, std::move(order));
            return reply && (*reply)[kSorted].valueOr(false);
        },
        [&] {
            EventValue topic;
            topic.set(kHelpTopic, std::string("Find and Cite"));
            quillmark->post({kEventClass, kHelp, std::move(topic)});
        });
    if (window.exec() != QDialog::Accepted || !window.chosenRow())
        return Success;
    const std::string citation = rowText(*quillmark, kRowCitation, *window.chosenRow());
    if (citation.empty()) {
        showError(Common::LocalString("Could not get citation data."));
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
    const auto quillmark = connection(true);
    if (!quillmark) {
        showError(Common::LocalString("Could Not Launch Quillmark."));
        return Failure;
    }
    if (!canServe(*quillmark))
        return Failure;

    EndpointHandler complete(kScanComplete, [](const Platform::Event&, EventConnection&) {
        QApplication::quit();
        return EventReply();
    });
    QObject::connect(quillmark.get(), &EventConnection::closed, qApp, &QApplication::quit);
    EventValue parameters;
    parameters.set(kPath, file.fileName().toStdString());
    if (!given.isEmpty())
        parameters.set(kPaper, QFileInfo(given).absoluteFilePath().toStdString());
    const EventReply reply = quillmark->call({kEventClass, kScan, std::move(parameters)});
    if (!reply.ok()) {
        std::cerr << "qmservice: " << reply.message << std::endl;
        return Failure;
    }
    return QApplication::exec();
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
