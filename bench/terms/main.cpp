// Term lists of 100,000 terms, and what collecting terms adds to an import of 100,000 references (or
// QM_BENCH_REFERENCES).

#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IAutoCompleteParser.h"
#include "services/ITermLists.h"
#include "support/Bench.h"
#include "support/SampleData.h"

using namespace Quillmark;

namespace {

constexpr int kCount = 100'000;
const int kRecords = Bench::references();
constexpr int kRuns = 21;
constexpr double kKeystrokeMs = 5;

std::string sampleTerm(int index)
{
    constexpr int words = 317;
    return Common::ToUTF8(SampleWord(index % words) + L' ' + SampleWord(index / words) + L' ') +
           std::to_string(index);
}

void measureList(Bench& bench, OVServices::IDatabase& library)
{
    const auto keywords = GetTermLists(&library)->GetListForField(Field::Keywords);
    std::vector<Term> terms;
    for (int i = 0; i < kCount; ++i)
        terms.push_back({sampleTerm(i)});
    int added = 0;
    bench.time("add terms", kCount, Bench::kNoTarget,
               [&] { ThrowOnError(keywords->AddTerms(terms, added)); });

    const auto parser = CreateAutoCompleteParser();
    parser->AttachTermList(keywords, Field::Keywords);
    std::string field = "a";
    for (int i = 0; i < 20; ++i)
        field += '\r' + sampleTerm(i * 4999);
    IAutoCompleteParser::ParseResult result;
    bench.timeMedian("complete in a field of 21 terms", kCount, kKeystrokeMs, kRuns,
                     [&] { ThrowOnError(parser->Parse(field, 1, result)); });
    bench.time("put in alphabetical order", kCount, Bench::kNoTarget, [&] { keywords->GetTermCount(); });
}

void measureImport(Bench& bench)
{
    std::string xml(RecordXml::kExportOpening);
    double writingMs = 0;
    for (int i = 0; i < kRecords; ++i) {
        const QMRecord record = SampleRecord(i);
        writingMs += MillisecondsOf([&] { AppendRecordXml(xml, record); });
    }
    xml += RecordXml::kExportClosing;
    bench.report("write record XML", kRecords, writingMs, Bench::kNoTarget, "ms");
    bench.time("read record XML", kRecords, Bench::kNoTarget,
               [&] { (void)RecordXmlReader([](QMRecord&&) { return true; }).read(xml); });

    for (const bool collect : {false, true}) {
        const auto library = CreateSampleLibrary(bench.folder() / (collect ? "with.qmk" : "without.qmk"), 0);
        const auto lists = GetTermLists(library.get());
        while (!collect && lists->GetListCount() > 0)
            ThrowOnError(lists->DeleteList(lists->GetListAt(0)->GetName()));
        CBasePtr<OVServices::IRecordList> imported;
        bench.time(collect ? "import it, collecting terms" : "import it without term lists", kRecords,
                   Bench::kNoTarget, [&] { ThrowOnError(library->ImportRecords(xml, nullptr, imported)); });
    }
}

} // namespace

int main()
{
    Bench bench;
    measureList(bench, *CreateSampleLibrary(bench.folder() / "terms.qmk", 0));
    measureImport(bench);
    return bench.exitCode();
}
