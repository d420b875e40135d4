/*
 * Reads the command line and hands over to one of two windows, the customizer for an update or the
 * installer dialog, whose result becomes the exit status.
 */
#include "desktop/customizer/CustomizerWindow.h"
#include "desktop/customizer/QuillmarkInstaller.h"
#include "desktop/customizer/qcController.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QCommandLineParser>

// Installs the suite from an archive of its installed tree: by default the one that travels with this
// program. With --update, updates the copies that are installed instead.
int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setApplicationName("qminstall");
    QApplication::setDesktopFileName("qminstall");
    QCommandLineParser parser;
    parser.setApplicationDescription(qLocalString("Installs Quillmark R7 into the applications folder."));
    parser.addHelpOption();
    parser.addPositionalArgument("archive", qLocalString("The archive to install from."), "[archive]");
    const QCommandLineOption update(
        "update", qLocalString("Updates the copies of Quillmark R7 on this computer with the patch in the "
                               "customizer's folder, asking about each one."));
    parser.addOption(update);
    // Ends the program itself after --help or on an option it doesn't know, so what follows sees
    // only a valid command line.
    parser.process(application);
    SetUpLook();
    // An archive named together with --update is ignored, and the status is 0 whatever the update
    // does.
    if (parser.isSet(update)) {
        Customizer::ShowCustomizer(Customizer::qcController::kUpdate);
        return 0;
    }
    const QStringList archive = parser.positionalArguments();
    Customizer::QuillmarkInstaller installer(archive.isEmpty()
                                                 ? Customizer::QuillmarkInstaller::defaultArchive()
                                                 : std::filesystem::path(archive.front().toStdString()));
    // The value given to the dialog's done(): 1 after a failure or a cancelled installation, else
    // 0.
    return installer.exec();
}
