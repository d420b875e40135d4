// Find and Cite in a library of 100,000 references (or QM_BENCH_REFERENCES): what the find window waits for
// before it shows hits, over the same events as qmservice: the find, and the rows of its first screen.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ServiceEvents.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>

using namespace Platform;
using namespace Services;

namespace {

const int kRecords = Bench::references();
constexpr int kRowsOnScreen = 25;
constexpr double kTargetMs = 300;
constexpr int kRuns = 5;

// Sends one request with a single parameter through the endpoint that this same process listens
// on, so main has to call listen before the first ask. A failed reply throws, since otherwise it
// could be timed as a very fast find.
EventValue ask(Request request, Keyword keyword, EventValue value)
{
    EventValue parameters;
    parameters.set(keyword, std::move(value));
    EventReply reply =
        EventEndpoint::shared().connectTo(kDesktopProgram)->call({kEventClass, request, parameters});
    if (!reply.ok())
        throw std::runtime_error(reply.message);
    return reply.value;
}

// Each run overwrites the hits, so the count printed is the last run's.
void measureFind(Bench& bench, const std::string& word, std::string_view name)
{
    std::int64_t hits = 0;
    bench.timeMedian(name, kRecords, kTargetMs, kRuns, [&] {
        hits = ask(kFind, kText, word)[kCitation].valueOr(std::int64_t{0});
        // A find with 7 hits asks for rows 0 to 6, one with 4,000 for rows 0 to 24. Without a
        // count in the reply hits is 0, and no row is asked for.
        for (std::int64_t row = 0; row < std::min<std::int64_t>(hits, kRowsOnScreen); ++row)
            ask(kRowFields, kRow, row);
    });
    std::printf("  \"%s\": %lld hits\n", word.c_str(), static_cast<long long>(hits));
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const CPath large = bench.folder() / "Large.qmk";
    // Made and closed before the application launches, so that the making is in no figure and the
    // launch opens a finished file.
    ThrowOnError(CreateSampleLibrary(large, kRecords)->Close());
    const QApplication application(argc, argv);
    SetUpLook();
    EventEndpoint::shared().listen(kDesktopProgram);
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({large}))
        throw std::runtime_error("The library did not open.");
    measureFind(bench, Common::ToUTF8(SampleWord(1000)), "find and cite: a rarer word, first screen of rows");
    measureFind(bench, Common::ToUTF8(SampleWord(0)),
                "find and cite: the commonest word, first screen of rows");
    EventEndpoint::shared().close();
    return bench.exitCode();
}
