/*
 * Sends one command from the command line to the running Quillmark and prints its answer as JSON,
 * with notices and failures on standard error. main parses the arguments into a Request and has
 * its usage checked before it touches any file or standard input. send then makes the call,
 * repeats it while the application asks to be tried later, and takes the answer from the reply,
 * from the answer file or, for quit, from the end of the process. The paths in temporaryFiles are
 * shared with the signal handler, so they change only while signals are blocked.
 */
#include "foundation/files/CFileReplacement.h"
#include "foundation/scripting/ScriptDictionary.h"
#include "platform/events/EventEndpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <climits>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

using namespace Scripting;
using Orvane::CP::RemoveAbandoned;
using Orvane::CP::StagingOwner;
using Direct = CommandForm::Direct;

namespace {

enum ExitCode { Success = 0, Failure = 1, WrongUsage = 2 };

// How long send waits before it repeats a command that was answered with kTryLater.
constexpr auto kPauseWhileBusy = std::chrono::milliseconds(100);

// The temporary files are named for the process, so that a script clears what one that was killed outright,
// which could remove nothing, left.
constexpr std::string_view kFilePrefix = ".qmscript-";

// QTemporaryFile puts unique characters in place of the X's when it opens the file; until then the
// file has no name.
QString temporaryFileTemplate()
{
    return QDir::tempPath() + '/' + QString::fromStdString(std::string(kFilePrefix) + StagingOwner()) +
           "-XXXXXX";
}

// The files that a script stopped by a signal, as by Ctrl-C, would leave behind in the temporary folder: the
// copy of its standard input, as large as that was, and the file for the answer. A command that it had sent
// goes on in Quillmark, which has opened what it reads, or fails there for want of it.
char temporaryFiles[2][PATH_MAX] = {};

// Runs as a signal handler, at any point of the program, so it makes only calls that are allowed
// there and reads plain arrays rather than strings. An empty slot stands for a file not yet made.
void removeTemporaryFiles(int signal)
{
    for (const char* path : temporaryFiles) {
        if (*path != '\0')
            ::unlink(path);
    }
    // With the default action back, the raised signal ends the process once the handler returns,
    // so that whoever started the script sees that a signal ended it, not an ordinary exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void nameForSignals(int which, const QTemporaryFile& file)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    // The path must fit together with its closing zero: where PATH_MAX is 4096, up to 4095 bytes.
    // A longer one is left out, and its slot stays empty.
    if (static_cast<std::size_t>(path.size()) >= sizeof temporaryFiles[which])
        return;
    // Without the block, a signal halfway through the copy would have the handler unlink a path
    // cut short.
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &former);
    // The one byte more is the closing zero that a QByteArray keeps behind its data.
    std::memcpy(temporaryFiles[which], path.constData(), path.size() + 1);
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
}

void removeTemporaryFilesAtSignals()
{
    struct sigaction action = {};
    action.sa_handler = removeTemporaryFiles;
    sigemptyset(&action.sa_mask);
    // SIGPIPE is among them because the reader of our output may go before the answer is all
    // written.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction former = {};
        // One that the shell had us ignore, as it does for a command in the background, stays ignored.
        if (sigaction(signal, nullptr, &former) == 0 && former.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

// Brackets mark what may be left out, and dots after the direct parameter that several may be
// given.
void printForm(const CommandForm& form)
{
    std::cout << "  " << form.name;
    if (form.direct == Direct::OptionalText)
        std::cout << " [" << form.directName << "]";
    else if (form.direct != Direct::None)
        std::cout << " " << form.directName << (form.direct == Direct::RecordIds ? "..." : "");
    for (const std::string_view key : form.requiredKeys)
        std::cout << " --" << key << " VALUE";
    for (const std::string_view key : form.optionalKeys)
        std::cout << " [--" << key << " VALUE]";
    std::cout << "\n      " << form.summary << "\n";
}

void printHelp()
{
    std::cout << R"(Usage: qmscript COMMAND [DIRECT...] [--KEY VALUE | --KEY=VALUE]...

Sends one command to the running Quillmark and, when the work is done and stored, prints the answer as
one JSON value (null for none). A failure is told on standard error and exits 1, as does finding no
Quillmark running; wrong usage exits 2. No dialog holds up a script. What it would have told you on the
way, such as that a record is damaged and left out, is told on standard error beside the answer.

A document or window is named by its library's file name, such as "Thesis.qmk", or by its path where
two open libraries have one name. A direct parameter
"-" is read from standard input: the whole text, or one record id to a line. So is the value "-" of
--recordsIn, --recordsFrom and --content.

Commands:
)";
    for (const CommandForm& form : Dictionary())
        printForm(form);
}

// Gives the code back, so that a caller can report and return in one statement.
int fail(ExitCode code, std::string_view message)
{
    std::cerr << "qmscript: " << message << (code == WrongUsage ? " See qmscript --help.\n" : "\n");
    return code;
}

std::string standardInput()
{
    std::ostringstream text;
    // Empty input sets the fail state of the stream, but the string taken from it is still just
    // empty.
    text << std::cin.rdbuf();
    return std::move(text).str();
}

// An empty key stands for a direct parameter. These two texts go to the application as a file
// rather than inside the request.
bool isImportedText(const Request& request, std::string_view key)
{
    return (request.command == "import" && key.empty()) ||
           (request.command == "library-import" && key == "recordsFrom");
}

// Into a file of this user's alone, a block at a time.
bool copyStandardInput(QTemporaryFile& file)
{
    constexpr std::size_t kBlockSize = 1 << 20;
    std::string block(kBlockSize, '\0');
    // The last, short block makes read fail although it brought bytes, hence the look at gcount.
    // Of 2.5 MiB, two reads fill the block, the third fails with half a MiB that is still written,
    // and the fourth brings nothing and ends the loop.
    while (std::cin.read(block.data(), kBlockSize) || std::cin.gcount() > 0) {
        if (file.write(block.data(), std::cin.gcount()) != std::cin.gcount())
            return false;
    }
    // The end of the input sets the fail state but not bad, which tells of a real read error. The
    // flush matters because the application opens the file by its name and sees only what has left
    // our buffer.
    return !std::cin.bad() && file.flush();
}

void readStandardInput(Request& request, QTemporaryFile& importFile)
{
    const auto read = [&](std::string& text, std::string_view key) {
        if (text != "-")
            return;
        if (!isImportedText(request, key)) {
            text = standardInput();
        } else if (importFile.open() && copyStandardInput(importFile)) {
            request.importFile = importFile.fileName().toStdString(); // It has no name in the folder before.
            nameForSignals(0, importFile);
            // The "-" must not go along as if it were the text itself.
            text.clear();
        } else {
            throw std::runtime_error("Standard input could not be kept in a temporary file.");
        }
    };
    for (std::string& text : request.direct)
        read(text, "");
    for (auto& [key, text] : request.keys) {
        if (key == "recordsIn" || key == "recordsFrom" || key == "content")
            read(text, key);
    }
}

int printAnswer(std::string_view json)
{
    // The flush by endl makes a failed write show in the state of the stream, which the next line
    // tests.
    std::cout << json << std::endl;
    return std::cout ? Success : fail(Failure, "The answer could not be written.");
}

// The list of one value that the application wrote there, a block at a time, without its brackets.
int printAnswerIn(const QString& path)
{
    QFile file(path);
    // Two bytes are the brackets alone, a list without a value.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 2)
        return fail(Failure, "Quillmark gave no answer.");
    constexpr qint64 kBlockSize = 1 << 20;
    std::string block(kBlockSize, '\0');
    // For a file of [{"a":1}], 9 bytes, this leaves 7: the first bracket is skipped, and the count
    // stops short of the last, so {"a":1} is printed.
    qint64 left = file.size() - 2;
    file.skip(1);
    while (left > 0) {
        const qint64 read = file.read(block.data(), std::min(left, kBlockSize));
        // The file ended sooner than its size said. Earlier blocks have been printed by then, so a
        // caller must heed the exit status.
        if (read <= 0)
            return fail(Failure, "The answer could not be read.");
        std::cout.write(block.data(), read);
        left -= read;
    }
    std::cout << std::endl;
    return std::cout ? Success : fail(Failure, "The answer could not be written.");
}

bool isRunning(qint64 process)
{
    // Signal 0 sends nothing and only asks whether the process exists. Any error but ESRCH, such
    // as a lack of permission, still means that it does. Zero and negative numbers would address
    // whole groups of processes.
    if (process <= 0 || (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH))
        return false;
    // One that has ended and waits for its parent to notice.
    std::ifstream status("/proc/" + std::to_string(process) + "/stat");
    std::string pid, name, state;
    status >> pid >> name >> state;
    // When the process goes between the two looks, the state stays empty and counts as running;
    // the next call then finds it gone.
    return state != "Z" && state != "X";
}

// A quitting application closes its links before it has quite gone.
int answerOnceEnded(qint64 process)
{
    constexpr auto kLongestQuit = std::chrono::minutes(1);
    // The steady clock keeps the limit right when the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + kLongestQuit;
    while (isRunning(process)) {
        if (std::chrono::steady_clock::now() > deadline)
            return fail(Failure, "Quillmark has not quit yet.");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return printAnswer("null");
}

int send(const Request& request, const QString& answerFile)
{
    const auto application = Platform::EventEndpoint::shared().connectTo(Platform::kDesktopProgram);
    if (!application)
        return fail(Failure, "Quillmark is not running.");
    while (true) {
        // Without a time limit, as a command may take as long as its work does.
        const auto reply = application->call({kEventClass, kRunCommand, request.toValue()},
                                             Platform::EventConnection::kNoTimeout);
        // Its links are the last thing that a quitting application closes.
        if (request.command == "quit" && (reply.error == Platform::EventError::Disconnected || reply.ok()) &&
            reply.value[kTryLater].isNull())
            return answerOnceEnded(application->peerProcess());
        // As when it was stopped or crashed in the middle of the command.
        if (reply.error == Platform::EventError::Disconnected)
            return fail(Failure, "Quillmark ended before it answered.");
        if (!reply.ok())
            return fail(Failure, reply.message);
        // Told before the answer is looked at, so notices that come with a reply to try later are
        // printed too.
        if (const auto* notices = reply.value[kNotices].get<std::string>()) {
            std::istringstream lines(*notices);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty())
                    std::cerr << "qmscript: " << line << '\n';
            }
        }
        // A short answer comes in the reply itself, as a list of one value: "[null]" is printed as
        // null. An empty list is no answer and falls through to the checks below.
        if (const auto* list = reply.value[kAnswer].get<std::string>(); list && list->size() > 2)
            return printAnswer(std::string_view(*list).substr(1, list->size() - 2));
        if (reply.value[kAnswerInFile].valueOr(false))
            return printAnswerIn(answerFile);
        // Only a reply that asks for it leads to another round; one with neither answer nor such a
        // wish ends here rather than repeating forever.
        if (reply.value[kTryLater].isNull())
            return fail(Failure, "Quillmark gave no answer.");
        std::this_thread::sleep_for(kPauseWhileBusy);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before any input or output. From here on the C++ streams keep buffers of their
    // own, so C's stdio must not be mixed with them.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty())
        return fail(WrongUsage, "No command was given.");

    Request request{.command = arguments[0], .workingFolder = QDir::currentPath().toStdString()};
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--help")
            return printHelp(), Success;
        // The command has been taken already; the loop visits it only for the sake of --help.
        if (argument == arguments.begin())
            continue;
        // A lone "-" counts as a direct parameter. The first equals sign divides, so
        // "--content=a=b" sets content to "a=b". Without one, the next argument is the value
        // whatever it looks like, even "--help", and a key given twice keeps its last value.
        if (!argument->starts_with("--"))
            request.direct.push_back(*argument);
        else if (const std::size_t equals = argument->find('='); equals != std::string::npos)
            request.keys[argument->substr(2, equals - 2)] = argument->substr(equals + 1);
        else if (const std::string key = argument->substr(2); ++argument != arguments.end())
            request.keys[key] = *argument;
        else
            return fail(WrongUsage, "--" + key + " needs a value.");
    }
    if (const std::string fault = request.usageFault(); !fault.empty())
        return fail(WrongUsage, fault);
    removeTemporaryFilesAtSignals();
    RemoveAbandoned(QDir::tempPath().toStdString(), kFilePrefix);
    // Lives until main returns, as the application may read it during send; its destructor removes
    // it.
    QTemporaryFile importFile(temporaryFileTemplate());
    try {
        readStandardInput(request, importFile);
    } catch (const std::exception& error) {
        return fail(Failure, error.what());
    }

    // A long answer comes through it, as a long text to import goes.
    QTemporaryFile answerFile(temporaryFileTemplate());
    // Without the file the command is still sent, only with no place named for a long answer.
    if (answerFile.open()) {
        nameForSignals(1, answerFile);
        request.answerFile = answerFile.fileName().toStdString();
    }

    // Qt sees only the program's name, so it can't take a parameter of the command for an option
    // of its own. It keeps a reference to the count, which must therefore outlive it.
    int noArguments = 1;
    const QCoreApplication program(noArguments, argv);
    return send(request, answerFile.fileName());
}
