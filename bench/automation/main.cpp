// The desktop application's share of the add-in's commands, over the real link to the real program, with a
// library of 100,000 references (or QM_BENCH_REFERENCES). Each target is that of the whole command.

#include "addin/link/DesktopApplication.h"
#include "addin/link/IServerSink.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTServer.h"
#include "citation/UnformattedSpec.h"
#include "support/BareSqlite.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QApplication>

namespace {

const int kRecords = Bench::references();
constexpr int kCitations = 1'000;

// Serves events while it waits, since the awaited change arrives through them. The condition is
// tested again after each round of events, and there is no time limit, so it has to come true at
// some point.
void waitUntil(const std::function<bool()>& isDone)
{
    while (!isDone())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void measureCiting(Bench& bench, WT::IServer& server)
{
    WT::FormatSpec spec;
    spec.Citations.resize(kCitations);
    for (int index = 0; index < kCitations; ++index) {
        // The remainder is taken before the 1 is added, so numbers stay within 1 to kRecords:
        // index 999 gives record 96,904 of 100,000.
        server.ResolveUnformatted(L"#" + std::to_wstring(1 + index * 97 % kRecords), spec.Citations[index],
                                  nullptr, false);
        spec.Citations[index].ExcludeAuth = spec.Citations[index].ExcludeYear = false;
    }
    const auto resolveAll = [&](bool withNumbers) {
        for (const WT::Citation& cited : spec.Citations) {
            // The answer goes into this copy, so spec.Citations stays as it was for the next pass
            // and for the formatting.
            WT::Citation typed{
                .Author = cited.Author, .Year = cited.Year, .RecNum = withNumbers ? cited.RecNum : L""};
            // The call stands to the left of &&, so it is made in both passes, but a failure
            // counts only when the record number was given.
            if (!server.ResolveUnformatted(WT::MakeUnformatted(typed), typed, nullptr, false) && withNumbers)
                throw std::runtime_error("A citation was not resolved.");
        }
    };
    bench.time("resolve citations with numbers", kCitations, 1000, [&] { resolveAll(true); });
    bench.time("resolve citations without", kCitations, Bench::kNoTarget, [&] { resolveAll(false); });

    for (const char* style : {"APA 6th", "Numbered"}) {
        spec.Style = QString(style).toStdWString();
        bench.timeMedian(std::string("format in ") + style, kCitations, 300, 3, [&] {
            // The result comes back as an event, to the callback that main registers, so the time
            // measured runs until no result is awaited.
            server.FormatBibliography(spec);
            waitUntil([] { return !InkwAEHandler::sharedInstance().isAwaitingFormatResult(); });
        });
    }
}

void measureSearch(Bench& bench, WT::IServer& server, const CPath& library)
{
    const BareSqlite bare(library);
    for (const auto& [rank, name] : {std::pair{1000, "a rare word"}, std::pair{0, "a word in nearly all"}}) {
        bench.timeMedian(
            std::string("search, sort and read 100 rows, ") + name, kRecords, 200, 3,
            [&] {
                const auto found = server.SearchLibrary({SampleWord(rank)}, nullptr);
                found->Sort(0, true);
                // Both ends are included, which makes 100 rows, and they are the first in the
                // order just sorted.
                found->GetRange(0, 99);
            },
            [&] { bare.scan({&SampleWord(rank), 1}); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const CPath path = bench.folder() / "Sample.qmk";
    // Closed again before the application opens the same file.
    std::ignore = CreateSampleLibrary(path, kRecords)->Close();

    AddinCallbacks callbacks;
    // Has to be registered before the first formatting. It runs from within the event loop,
    // through which Qt does not support throwing, so a wrong count ends the process instead.
    callbacks.queueFormatResult = [](const WT::FormatResult& result) {
        if (result.citations.size() != kCitations)
            qFatal("Formatting failed.");
    };
    InkwAEHandler::sharedInstance().registerHandlers(std::move(callbacks));
    const auto server = CreateServer_QM();
    bench.time("start the application", 1, Bench::kNoTarget, [&] { server->Connect(); });
    server->OpenLibrary(path.wide());

    measureCiting(bench, *server);
    measureSearch(bench, *server, path);

    // Ask the application to quit, then stay until it has gone, so that it does not outlive the
    // bench.
    WT::IServerSink::GetActiveInstance()->OnRequestExit();
    waitUntil([] { return !IsServerRunning(); });
    return bench.exitCode();
}
