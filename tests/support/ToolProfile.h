#pragma once

#include <QCommandLineParser>
#include <QString>

// The profile that a server of build/tools writes its settings into for trying the application by hand,
// named by --profile FOLDER: it becomes this process's home, and its data, configuration and cache folders,
// before anything reads them. The user's own profile is never written.
class ToolProfile {
public:
    // Adds --help and --profile to the options, which the caller gives its own first.
    explicit ToolProfile(QCommandLineParser& options);

    // Reads the command line; prints the help, or why it can't go on, and ends the program where it should.
    void process(const QCoreApplication& application);

private:
    QCommandLineParser& m_options;
};
