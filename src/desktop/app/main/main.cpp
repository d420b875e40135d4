#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "foundation/process/SingleInstance.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/Look.h"

#include <QCommandLineParser>

namespace {

std::vector<CPath> filesOnCommandLine()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(qLocalString("A reference manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("files", qLocalString("Libraries to open, or files to import."),
                                 "[files...]");
    parser.process(*qApp);

    std::vector<CPath> files;
    for (const QString& argument : parser.positionalArguments())
        files.emplace_back(QFileInfo(argument).absoluteFilePath());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setApplicationName("Quillmark");
    QApplication::setApplicationVersion(QUILLMARK_VERSION);
    QApplication::setDesktopFileName("quillmark");
    const std::vector<CPath> files = filesOnCommandLine();
    if (HandOverToRunningInstance(Platform::kDesktopProgram, files))
        return EXIT_SUCCESS;

    SetUpLook();
    QApplication::setWindowIcon(QIcon(":/icons/quillmark.svg"));
    QMApplicationDelegate delegate(CreateFeatures());
    QObject::connect(
        &delegate, &QMApplicationDelegate::terminated, qApp, [] { QApplication::exit(); },
        Qt::QueuedConnection);
    return delegate.launch(files) ? QApplication::exec() : EXIT_FAILURE;
}
