#include "desktop/customizer/QuillmarkInstaller.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QCommandLineParser>

// Installs the suite from an archive of its installed tree: by default the one that travels with this
// program.
int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setApplicationName("qminstall");
    QApplication::setDesktopFileName("qminstall");
    QCommandLineParser parser;
    parser.setApplicationDescription(qLocalString("Installs Quillmark R7 into the applications folder."));
    parser.addHelpOption();
    parser.addPositionalArgument("archive", qLocalString("The archive to install from."), "[archive]");
    parser.process(application);
    SetUpLook();
    const QStringList archive = parser.positionalArguments();
    Customizer::QuillmarkInstaller installer(archive.isEmpty()
                                                 ? Customizer::QuillmarkInstaller::defaultArchive()
                                                 : std::filesystem::path(archive.front().toStdString()));
    return installer.exec();
}
