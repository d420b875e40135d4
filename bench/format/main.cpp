// Formatting documents with their bibliographies, and lists of references.

#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "engine/format/Formatter.h"
#include "gateway/RecordListOutput.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <sstream>

namespace {

// Times the formatter on requests built in memory, then the writing of a library's references as
// RTF. Requests, notes and lists are prepared before the timed calls, so a figure covers the
// formatting or output alone. Each measurement runs at more than one size, which shows how the
// time grows. Only the lists need a library on disk.
constexpr int kRuns = 5;
constexpr int kLibrarySize = 10'000;

// Each work is cited once, two or three together; every fifth has the authors and year of the one before.
Engine::FormatRequest sampleDocument(int citations)
{
    Engine::FormatRequest request{
        .context = {.mergeDuplicates = true, .titleStopWords = {L"a", L"an", L"the"}}};
    for (int i = 0; i < citations; ++i) {
        QMRecord record = SampleRecord(i);
        // Records 4, 9, 14 and so on copy both fields from the record before. The new record is
        // pushed only afterwards, so back() is still its predecessor, and the list can't be empty,
        // as 4 is the first index to copy. An author-date style then has to tell the two works
        // apart.
        for (const Field field : {Field::Author, Field::Year}) {
            if (i % 5 == 4)
                record.SetField(field, request.records.back().GetField(field));
        }
        request.records.push_back(std::move(record));
        // Not contiguous at remainders 0 and 2, where a new group starts: citations 0 and 1 stand
        // together, then 2, 3 and 4, then 5 and 6. A thousand citations make 400 groups.
        request.citations.push_back({.record = i, .contiguous = i % 5 != 0 && i % 5 != 2});
    }
    return request;
}

void measureDocuments(Bench& bench)
{
    Orvane::BibStyleRec style;
    if (!Orvane::StyleUtils::GetStyleWithName(L"APA 6th", style))
        throw std::runtime_error("The styles have not been built.");
    // Ten times the citations may take twelve times as long, so growth much beyond linear misses
    // the target.
    for (const auto& [citations, targetMs] : {std::pair{1'000, 100}, std::pair{10'000, 1'200}}) {
        const Engine::FormatRequest request = sampleDocument(citations);
        bench.timeMedian("citations and bibliography", citations, targetMs, kRuns,
                         [&] { Engine::Format(style, request); });
    }
}

// A note of many lines, each with a word in italics, as one pasted from a paper, in a style that shows it.
void measureLongNote(Bench& bench)
{
    Orvane::BibStyleRec style;
    if (!Orvane::StyleUtils::GetStyleWithName(L"Show All Fields", style))
        throw std::runtime_error("The styles have not been built.");
    for (const int lines : {1'000, 10'000}) {
        // Made anew for each size, as it is moved into the record below. Three pieces of text a
        // line make 30,000 at the larger size.
        CStyledString note;
        for (int line = 0; line < lines; ++line) {
            note.AddStyledText(L"Lorem ipsum dolor sit amet, consectetur ", {});
            note.AddStyledText(L"adipiscing", {.face = Face::Italic});
            note.AddStyledText(L" elit, sed do eiusmod.\r", {});
        }
        Engine::FormatRequest request;
        request.records.push_back(SampleRecord(0));
        request.records.back().SetField(Field::Notes, std::move(note));
        request.citations.push_back({.record = 0});
        bench.timeMedian("a reference with a note of many lines", lines, Bench::kNoTarget, kRuns,
                         [&] { Engine::Format(style, request); });
    }
}

void measureLists(Bench& bench)
{
    const auto library = CreateSampleLibrary(bench.folder() / "Sample.qmk", kLibrarySize);
    CBasePtr<OVServices::IRecordList> all;
    if (library->GetAllRecords(all) != Status::Ok)
        throw std::runtime_error("The sample library can't be read.");
    // A single reference shows the fixed cost of an output, the whole library the cost of each
    // reference.
    for (const int count : {1, kLibrarySize}) {
        const auto list = all->CopyRange(0, count);
        bench.timeMedian("references as RTF", count, Bench::kNoTarget, kRuns, [&] {
            // A fresh stream for each run, so that the output of earlier runs doesn't pile up in
            // memory.
            std::ostringstream out;
            (void)SaveRecordList(*list, PrintStream::OutputFormat::Rtf, out);
        });
    }
}

} // namespace

int main()
{
    Bench bench;
    measureDocuments(bench);
    measureLongNote(bench);
    measureLists(bench);
    return bench.exitCode();
}
