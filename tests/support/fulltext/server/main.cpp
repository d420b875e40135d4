#include "support/fulltext/FullTextWeb.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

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
    const QStringList arguments = application.arguments();
    // --pacing MS: the rules have a domain asked at most once in that time, as the shipped ones do in 3,000;
    // without it, at once.
    const qsizetype pacing = arguments.indexOf("--pacing");
    FullTextWeb web(pacing > 0 && pacing + 1 < arguments.size() ? arguments[pacing + 1].toInt() : 0);
    // --delay MS: each answer takes that long, to watch a run. --links: the links service answers.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--delay" && i + 1 < arguments.size())
            web.setReplyDelay(arguments[++i].toInt());
        else if (arguments[i] == "--links")
            web.startLinksService();
    }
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
    std::fflush(stdout);
    // What was asked, once a second when it changed.
    std::string last;
    QTimer counts;
    QObject::connect(&counts, &QTimer::timeout, [&] {
        if (std::string now = Counts(web); now != last) {
            std::printf("%s\n", now.c_str());
            std::fflush(stdout);
            last = std::move(now);
        }
    });
    counts.start(1000);
    return application.exec();
}
