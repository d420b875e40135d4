/*
 * Runs TestWebServices as a program of its own: the profile is taken from the command line first,
 * because install() saves the connections into it.
 */
#include "support/ToolProfile.h"
#include "support/online/TestServices.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        "Serves PubMed and Crossref on 127.0.0.1, for trying online searches and "
        "updates by hand, until it is stopped. The profile's connections are "
        "saved to point at them.");
    ToolProfile profile(options);
    profile.process(application);
    TestWebServices services;
    services.install();
    std::printf("PubMed %s, Crossref %s\n", services.address("/eutils").c_str(),
                services.address("/works").c_str());
    // exec() doesn't return until the program is stopped, so the addresses must leave the buffer
    // now.
    std::fflush(stdout);
    return application.exec();
}
