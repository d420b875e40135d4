/*
 * Runs the loopback sites as a program of their own, for trying find full text by hand. It parses
 * the options, sets up a FullTextWeb from them, installs its rules and settings, and prints where
 * each site listens. From then on the event loop serves requests, while a timer prints the counts
 * whenever they have changed.
 */
#include "support/ToolProfile.h"
#include "support/fulltext/FullTextWeb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// In the order of FullTextWeb::Host, which indexes it: a new host needs a name at the same place.
constexpr const char* kHostNames[] = {"publisher", "PDFs", "DOI", "PubMed", "excluded", "links", "resolver"};

// Each host's requests so far, and the most that it had open at once.
std::string Counts(const FullTextWeb& web)
{
    std::string line;
    for (int host = 0; host < FullTextWeb::kHostCount; ++host) {
        const auto h = FullTextWeb::Host(host);
        line += std::string(line.empty() ? "" : ", ") + kHostNames[host] + " " +
                std::to_string(web.requests(h)) + " (" + std::to_string(web.mostOpen(h)) + " at once)";
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        "Serves the publisher, PDF host, DOI resolver and PubMed that find full text is tested against, on "
        "127.0.0.1, until it is stopped, and prints what each host was asked. The profile's rules and "
        "settings are written to point at them.");
    options.addOption({"pacing",
                       "The rules ask a domain at most once in that time, as the shipped ones do "
                       "in 3,000; without it, at once.",
                       "ms"});
    options.addOption({"delay", "Each answer takes that long, to watch a run.", "ms"});
    options.addOption({"links", "The links service answers."});
    ToolProfile profile(options);
    profile.process(application);
    // A missing option or one that isn't a number gives 0, so the rules then don't wait.
    FullTextWeb web(options.value("pacing").toInt());
    if (options.isSet("delay"))
        web.setReplyDelay(options.value("delay").toInt());
    if (options.isSet("links"))
        web.startLinksService();
    try {
        web.install();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("Publisher %s, PDFs %s, DOI %s, PubMed %s, excluded %s, links %s, resolver %s\n",
                web.origin(FullTextWeb::kPublisher).c_str(), web.origin(FullTextWeb::kPdfs).c_str(),
                web.origin(FullTextWeb::kDoi).c_str(), web.origin(FullTextWeb::kPubMed).c_str(),
                web.origin(FullTextWeb::kExcluded).c_str(), web.origin(FullTextWeb::kLinks).c_str(),
                web.origin(FullTextWeb::kResolver).c_str());
    // Output to a pipe is buffered, and exec() doesn't return while the sites are served, so a
    // reader would otherwise wait for the addresses.
    std::fflush(stdout);
    // What was asked, once a second when it changed.
    std::string last;
    QTimer counts;
    QObject::connect(&counts, &QTimer::timeout, [&] {
        // The first tick prints even if nothing was asked, as the line of counts is never empty
        // and so differs from the initial one.
        if (std::string now = Counts(web); now != last) {
            std::printf("%s\n", now.c_str());
            std::fflush(stdout);
            last = std::move(now);
        }
    });
    counts.start(1000);
    return application.exec();
}
