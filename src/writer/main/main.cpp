/*
 * Starts the word processor, either with windows or, when --save-as is given, as a run that prints
 * its errors and ends with success or failure. main picks the Qt platform from the raw arguments,
 * then reads them properly, builds the processor, sets its version and gives it to the host. With
 * windows, a request for files alone goes to an instance that is already running, if there is one;
 * a style or a command keeps the work in this process.
 */
#include "foundation/failure/StatusError.h"
#include "foundation/process/SingleInstance.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/Look.h"
#include "widgets/commands/ProgramLoop.h"
#include "writer/host/HeadlessRun.h"
#include "writer/window/Desk.h"

#include <QCommandLineParser>

#include <iostream>

using namespace Writer;

namespace {

// Doesn't return for --help, --version or arguments that are rejected, since process and showHelp
// end the program.
Request readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(qLocalString("A word processor for citing references while you write."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"style", qLocalString("Choose <name> from the add-in's style list."), "name"},
        {"run", qLocalString("Run a command of the add-in, such as QMFormatBibliography. May be repeated."),
         "command"},
        {"save-as", qLocalString("Show no window: wait for the commands, save to <file> and exit."), "file"},
        {"host-version",
         qLocalString("Stand for the word processor of that major version: 12, 14, 15 or 16 (the default)."),
         "number", "16"},
    });
    parser.addPositionalArgument("file", qLocalString("The .docx document to open."), "[file]");
    parser.process(arguments);

    Request request{.style = parser.value("style")};
    static constexpr int kHostVersions[] = {12, 14, 15, 16};
    request.hostVersion = parser.value("host-version").toInt();
    // toInt gives 0 for text that isn't a number, so that too ends in the help and a failure code.
    if (std::ranges::find(kHostVersions, request.hostVersion) == std::end(kHostVersions))
        parser.showHelp(EXIT_FAILURE);
    // Paths are made absolute because a running instance that takes the files may have another
    // working directory.
    for (const QString& file : parser.positionalArguments())
        request.files.emplace_back(QFileInfo(file).absoluteFilePath());
    for (const QString& command : parser.values("run"))
        request.commands.push_back(command.toStdString());
    if (parser.isSet("save-as")) {
        if (parser.value("save-as").isEmpty() || request.files.size() > 1)
            parser.showHelp(EXIT_FAILURE);
        request.saveAs = QFileInfo(parser.value("save-as")).absoluteFilePath();
    }
    return request;
}

// Looks at the raw arguments, since the platform must be chosen before QApplication exists and the
// parser runs after that. The prefix match also takes the form --save-as=out.docx.
bool needsNoDisplay(std::string_view argument)
{
    return argument.starts_with("--save-as") || argument.starts_with("--help") || argument == "-h" ||
           argument == "--version" || argument == "-v";
}

int runWithWindows(AddInHost& host, const Request& request)
{
    // Only files can be handed over; for commands, a second word processor starts.
    if (!request.style.isEmpty() || !request.commands.empty())
        Platform::EventEndpoint::shared().listen(Platform::kWordProcessorProgram);
    else if (HandOverToRunningInstance(Platform::kWordProcessorProgram, request.files, request.hostVersion))
        return EXIT_SUCCESS;

    SetUpLook();
    QApplication::setWindowIcon(QIcon(":/icons/qmwrite.svg"));
    Desk desk(host);
    RunReportingFailures([&] { host.start(host.installedAddIn()); });
    desk.start(request);
    // SIGTERM may have come while the program started, in a loop of its own: the program's isn't run.
    const int exitCode = desk.isEnding() ? EXIT_SUCCESS : RunProgramLoop();
    // The windows are closed while the host is still running; it is stopped after them.
    desk.closeAll();
    host.stop();
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt is not shown our arguments, since it would take --style for its own. The platform is named in one
    // and not in the environment, which a desktop application started by the add-in would inherit.
    char option[] = "-platform", offScreen[] = "offscreen";
    char* forQt[] = {argv[0], option, offScreen, nullptr};
    // With 3, Qt sees the offscreen platform; with 1, just the program's name. QApplication keeps
    // referring to the count and the array, so both must live as long as it does.
    int countForQt = std::any_of(argv + 1, argv + argc, needsNoDisplay) ? 3 : 1;
    const QApplication application(countForQt, forQt);
    QApplication::setApplicationName("qmwrite");
    QApplication::setApplicationVersion(QUILLMARK_VERSION);
    QApplication::setDesktopFileName("qmwrite");
    const Request request = readCommandLine(QStringList(argv, argv + argc));
    const auto processor = CreateInstance<WordProcessor>();
    processor->setMajorVersion(request.hostVersion);
    AddInHost host(*processor);
    if (request.saveAs.empty())
        return runWithWindows(host, request);
    return HeadlessRun(host, std::cerr).run(request, host.installedAddIn()) ? EXIT_SUCCESS : EXIT_FAILURE;
}
