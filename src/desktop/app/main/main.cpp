/*
 * Reads the command line, hands its files to an instance that is already running, and only if
 * there is none builds the look and the delegate, launches and enters the program loop. A failed
 * launch ends the process with EXIT_FAILURE without entering the loop.
 */
#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/windows/BackgroundLaunch.h"
#include "foundation/process/SingleInstance.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/Look.h"
#include "widgets/commands/ProgramLoop.h"

#include <QCommandLineParser>

namespace {

struct CommandLine {
    std::vector<CPath> files;
    bool inBackground = false;
};

// Needs the application object with its name and version set, since process() takes the arguments
// from it and answers --version with them. On --help, --version or an unknown option process()
// ends the program itself.
CommandLine readCommandLine()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(qLocalString("A reference manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption background("background", qLocalString("Start without coming to the front."));
    parser.addOption(background);
    parser.addPositionalArgument("files", qLocalString("Libraries to open, or files to import."),
                                 "[files...]");
    parser.process(*qApp);

    std::vector<CPath> files;
    // Made absolute here, as a running instance that takes the files over may have another working
    // directory.
    for (const QString& argument : parser.positionalArguments())
        files.emplace_back(QFileInfo(argument).absoluteFilePath());
    return {files, parser.isSet(background)};
}

bool launch(QMApplicationDelegate& delegate, const CommandLine& commandLine)
{
    // Lives until delegate.launch() has returned, so it spans the whole launch but not the program
    // loop.
    std::optional<BackgroundLaunch> background;
    if (commandLine.inBackground)
        background.emplace();
    return delegate.launch(commandLine.files);
}

} // namespace

int main(int argc, char** argv)
{
    // The web pages that windows show share the GPU with the rest, if they get one.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    QApplication::setApplicationName("Quillmark");
    QApplication::setApplicationVersion(QUILLMARK_VERSION);
    QApplication::setDesktopFileName("quillmark");
    const CommandLine commandLine = readCommandLine();
    if (HandOverToRunningInstance(Platform::kDesktopProgram, commandLine.files))
        return EXIT_SUCCESS;

    SetUpLook();
    QMApplicationDelegate delegate(CreateFeatures());
    // Queued, because exit() does nothing before the loop runs: a termination during the launch
    // waits for the loop.
    QObject::connect(
        &delegate, &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
        Qt::QueuedConnection);
    return launch(delegate, commandLine) ? RunProgramLoop() : EXIT_FAILURE;
}
