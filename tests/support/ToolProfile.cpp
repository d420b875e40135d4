/*
 * Parses a tool's command line and moves the process into the folder that --profile names, by
 * rewriting HOME and three XDG folder variables. The constructor declares the options; process
 * parses them, checks the folder, and ends the program with status 2 when it is missing from the
 * command line, can't be made or is the user's home.
 */
#include "support/ToolProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kProfile = QStringLiteral("profile");

[[noreturn]] void refuse(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    std::exit(2);
}

} // namespace

ToolProfile::ToolProfile(QCommandLineParser& options) : m_options(options)
{
    options.addHelpOption();
    options.addOption({kProfile,
                       "The folder whose profile the application is to be run with, as HOME=FOLDER "
                       "quillmark; made where there is none. Never the user's own.",
                       "folder"});
}

void ToolProfile::process(const QCoreApplication& application)
{
    m_options.process(application);
    const QString folder = m_options.value(kProfile);
    if (folder.isEmpty())
        refuse("--profile FOLDER names the profile to write into; see --help.");
    if (!QDir().mkpath(folder))
        refuse(folder + " could not be made.");
    // Gives an empty string for a path that doesn't exist, so the folder is made first. Links and
    // ".." are resolved, so another spelling of the home folder is still recognised. HOME must not
    // change before the comparison.
    const QString profile = QFileInfo(folder).canonicalFilePath();
    if (profile == QFileInfo(QDir::homePath()).canonicalFilePath())
        refuse(folder + " is your own profile, which this program never writes.");
    qputenv("HOME", profile.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (profile + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (profile + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile + "/.cache").toLocal8Bit());
}
