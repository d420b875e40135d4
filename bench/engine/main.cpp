// The engine's speed, at 100,000 references unless QM_BENCH_REFERENCES says otherwise. The library is in the
// system's file cache, as after any use. Beside import and search, SQLite alone does the same work, and grep
// searches the records' texts for the common word. Opening, searching, saving and the changes of a tenth of
// the library are each the median of several runs.

#include "engine/core/RecordView.h"
#include "engine/store/Library.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/sql/Connection.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/search/SortSpec.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IIdleService.h"
#include "services/IRecordListExtension.h"
#include "services/IRecordParser.h"
#include "support/BareSqlite.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <QProcess>
#include <QThreadPool>

#include <filesystem>
#include <fstream>
#include <random>

using namespace OVServices;

namespace {

constexpr int kRuns = 5;

const int kRecords = Bench::references();
const int kBulk = std::max(1, kRecords / 10);

std::string sortXml(Field field)
{
    SortSpec spec;
    spec.ResetPrimaryField(field);
    return spec.GetXML();
}

std::string anyField(const std::vector<std::wstring>& words, bool wholeWords)
{
    SearchSpec spec{.matchWholeWords = wholeWords};
    for (const std::wstring& word : words)
        spec.terms.emplace_back().value = word;
    return spec.make_xml_query();
}

CBasePtr<IRecordList> allOf(IDatabase& library)
{
    CBasePtr<IRecordList> records;
    ThrowOnError(library.GetAllRecords(records));
    return records;
}

CBasePtr<IRecordList> sorted(IDatabase& library, const std::string& xml)
{
    CBasePtr<IRecordList> records;
    ThrowOnError(GetDatabaseExtension()->SortLibrary(library, xml, nullptr, records));
    return records;
}

// Lists of `count` records each, as a selection in a sorted list is: all over the file. No record is in two.
std::vector<CBasePtr<IRecordList>> scattered(IDatabase& library, int count, int lists)
{
    const auto all = allOf(library);
    std::vector<RecordId> ids(all->GetRecordIDs().begin(), all->GetRecordIDs().end());
    std::ranges::shuffle(ids, std::mt19937());
    std::vector<CBasePtr<IRecordList>> result;
    for (int list = 0; list < lists; ++list)
        result.push_back(
            GetDatabaseService()->CreateRecordList(std::span(ids).subspan(std::size_t(list) * count, count)));
    return result;
}

CBasePtr<IRecordList> scattered(IDatabase& library, int count)
{
    return scattered(library, count, 1).front();
}

double median(std::vector<double> times)
{
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// Lets the engine's idle work end, and what it started on the pool, such as a checkpoint: the next figure
// doesn't share the machine with the work of the one before.
void idle()
{
    while (GetIdleService()->OnIdle()) {
    }
    QThreadPool::globalInstance()->waitForDone();
}

void measureImport(Bench& bench, IDatabase& library)
{
    Engine::RecordImporter importer(library);
    double time = 0;
    for (int index = 0; index < kRecords; ++index) {
        const QMRecord record = SampleRecord(index);
        time += MillisecondsOf([&] { importer.add(Engine::RecordDraft(record)); });
    }
    time += MillisecondsOf([&] { importer.commit(); });
    idle();
    const BareSqlite bare(library.GetPath());
    const CPath copy = bench.folder() / "Bare.sqlite";
    const double bareMs = MillisecondsOf([&] { bare.insert(copy); });
    std::filesystem::remove(copy.native());
    bench.report("store imported records, in one transaction", kRecords, time, Bench::kNoTarget, "ms",
                 bareMs);
    bench.report("library file", kRecords, *CFileUtils::size(library.GetPath()) / 1e6, Bench::kNoTarget,
                 "MB");
}

void measureSorting(Bench& bench, IDatabase& library)
{
    const std::pair<const char*, Field> fields[] = {{"title", Field::Title},
                                                    {"year", Field::Year},
                                                    {"journal", Field::SecondaryTitle},
                                                    {"author", Field::Author}};
    for (const auto& [name, field] : fields)
        bench.time(std::string("sort for the first time by ") + name, kRecords, 300,
                   [&] { sorted(library, sortXml(field)); });
}

// The median of several, each after a close: nothing of an open outlasts its library's closing, but for the
// system's file cache, so each does the same work.
void measureOpening(Bench& bench, CBasePtr<IDatabase>& library)
{
    const std::string path = library->GetPath();
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        ThrowOnError(library->Close());
        idle();
        times.push_back(MillisecondsOf([&] {
            ThrowOnError(GetDatabaseService()->OpenDatabase(path, {}, nullptr, library));
            std::string xml;
            ThrowOnError(
                GetDatabaseExtension()->GetDatabaseProperty(*library, DatabaseProperty::LibrarySort, xml));
            const auto first = sorted(*library, xml)->CopyRange(0, std::min(50, library->GetRecordCount()));
            const Field columns[] = {Field::Author, Field::Year, Field::Title, Field::SecondaryTitle,
                                     Field::Rating};
            std::vector<RecordRow> rows;
            ThrowOnError(GetRecordListExtension()->GetRows(first->GetRecordIDs(), columns, rows));
        }));
    }
    bench.report("open, count, first 50 rows in the library's order", kRecords, median(times), 100, "ms");
}

// Every record's texts, a line for each record, as grep reads them.
void writeTexts(IDatabase& library, const CPath& path)
{
    std::ofstream file(path.native(), std::ios::binary);
    Engine::Connection& sql = Engine::Library::Of(library).sql();
    for (auto rows = sql.query("SELECT number, body FROM record_body"); rows.next();) {
        const Engine::RecordView record(int(rows.integer(0)), rows.text(1));
        for (const auto& value : record.values()) {
            std::string text(value.text);
            std::ranges::replace(text, '\n', '\t');
            std::ranges::replace(text, '\r', '\t');
            file << text << '\t';
        }
        file << '\n';
    }
}

// Runs grep to count the lines that hold the word in any case; throws unless it counted `expected`.
void grepCount(const CPath& texts, const std::wstring& word, int expected)
{
    QProcess grep;
    grep.start("grep", {"-c", "-i", "-F", "--", ToQString(word), texts.qstring()});
    if (!grep.waitForFinished(-1) || grep.readAllStandardOutput().trimmed().toInt() != expected)
        throw std::runtime_error("grep counted other records than the search found.");
}

void measureSearching(Bench& bench, IDatabase& library)
{
    const BareSqlite bare(library.GetPath());
    const auto search = [&](const char* name, const std::vector<std::wstring>& words,
                            bool wholeWords = false) {
        const std::string query = anyField(words, wholeWords);
        CBasePtr<IRecordList> found;
        bench.timeMedian(
            name, kRecords, 100, kRuns, [&] { ThrowOnError(library.Search(query, nullptr, nullptr, found)); },
            [&] { bare.scan(words); });
    };
    search("Any Field contains a rare word", {SampleWord(20'000)});
    search("Any Field contains a common word", {SampleWord(3)});

    {
        // The same search beside grep over the same texts, in the same run: it should take no longer.
        const CPath texts = bench.folder() / "Texts.txt";
        writeTexts(library, texts);
        const std::string query = anyField({SampleWord(3)}, false);
        CBasePtr<IRecordList> found;
        const double searching = MedianMillisecondsOf(
            kRuns, [&] { ThrowOnError(library.Search(query, nullptr, nullptr, found)); });
        const double grepping =
            MedianMillisecondsOf(kRuns, [&] { grepCount(texts, SampleWord(3), found->GetCount()); });
        std::filesystem::remove(texts.native());
        bench.report("  grep -c -i over the records' texts", kRecords, grepping, Bench::kNoTarget, "ms");
        bench.report("  times grep", kRecords, searching / grepping, 1, "x");
    }
    search("Any Field contains a whole word", {SampleWord(150)}, true);
    search("Any Field contains three words", {SampleWord(3), SampleWord(150), SampleWord(1000)});

    const auto few = scattered(library, 10);
    const std::string query = anyField({SampleWord(150)}, false);
    CBasePtr<IRecordList> found;
    bench.timeMedian("search within a few records", few->GetCount(), Bench::kNoTarget, kRuns,
                     [&] { ThrowOnError(library.Search(query, few.get(), nullptr, found)); });
}

void measureSaving(Bench& bench, IDatabase& library)
{
    const auto records = scattered(library, 21);
    int next = 0;
    bench.timeMedian("save one record, durably", 1, 20, records->GetCount(), [&] {
        CBasePtr<Quillmark::IParsedRecord> record;
        RecordId id = records->GetRecordID(next++);
        ThrowOnError(GetRecordParser()->GetRecord(id, record));
        ThrowOnError(record->SetField(Field::Author, "Changed, Anne"));
        ThrowOnError(record->Save(true, id));
    });
    bench.time("the library's order again, after those saves", kRecords, Bench::kNoTarget,
               [&] { sorted(library, sortXml(Field::Author)); });
}

// The median of several runs, each on records that no run before has changed: a run on records that the one
// before had just read and written would find their pages in SQLite's cache and the log, which the first
// doesn't. Each run moves its own records to the Trash and back, so that each finds none there.
void measureBulkChanges(Bench& bench, IDatabase& library)
{
    const auto sets = scattered(library, kBulk, kRuns);
    const auto timed = [&](std::vector<double>& times, const std::function<Status()>& action) {
        idle();
        times.push_back(MillisecondsOf([&] { ThrowOnError(action()); }));
    };
    std::vector<double> trashing, restoring, neighbouring, scattering;
    for (int run = 0; run < kRuns; ++run) {
        CBasePtr<IRecordList> trashed, restored;
        timed(trashing, [&] { return library.MoveToTrash(*sets[run], nullptr, trashed); });
        timed(restoring, [&] { return library.RestoreFromTrash(*trashed, nullptr, restored); });
    }
    for (int run = 0; run < kRuns; ++run)
        timed(neighbouring, [&] {
            return GetDatabaseExtension()->SetField(*allOf(library)->CopyRange(run * kBulk, kBulk),
                                                    Field::Label, "first", nullptr);
        });
    for (int run = 0; run < kRuns; ++run)
        timed(scattering,
              [&] { return GetDatabaseExtension()->SetField(*sets[run], Field::Label, "chosen", nullptr); });
    bench.report("move to the Trash", kBulk, median(trashing), 500, "ms");
    bench.report("restore from the Trash", kBulk, median(restoring), 500, "ms");
    bench.report("set a field, in neighbouring records", kBulk, median(neighbouring), 500, "ms");
    bench.report("set a field, in scattered records", kBulk, median(scattering), 500, "ms");
}

// A group of every record, one of which a search has found damaged: it is left out of what the group hands
// out, and a count looks up the damaged among the members.
void measureDamagedGroup(Bench& bench, IDatabase& library)
{
    const auto all = allOf(library);
    CBasePtr<IGroups> groups;
    CBasePtr<IGroup> group;
    ThrowOnError(library.GetGroups(groups));
    ThrowOnError(groups->CreateGroup("Every one", GroupType::Plain, all.get(), group));
    Engine::Library::Of(library).sql().run(
        "UPDATE record_body SET body = zeroblob(length(body)) WHERE number = ?",
        all->GetRecordID(all->GetCount() / 2).number);
    CBasePtr<IRecordList> found;
    ThrowOnError(library.Search(anyField({SampleWord(3)}, false), nullptr, nullptr, found));
    int count = 0;
    bench.time("count a group of all, one of them damaged, the first time", kRecords, 100,
               [&] { count = group->GetCount(); });
    bench.timeMedian("count it again", kRecords, 1, kRuns, [&] { count = group->GetCount(); });
    if (count != all->GetCount() - 1)
        throw std::runtime_error("The damaged member was counted.");
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QCoreApplication application(argc, argv);
    CBasePtr<IDatabase> library = CreateSampleLibrary(bench.folder() / "Sample.qmk", 0);
    measureImport(bench, *library);
    measureSorting(bench, *library);
    measureOpening(bench, library);
    measureSearching(bench, *library);
    measureSaving(bench, *library);
    measureBulkChanges(bench, *library);
    bench.report("memory at the end", kRecords, ResidentMegabytes(), Bench::kNoTarget, "MB");
    measureDamagedGroup(bench, *library);
    ThrowOnError(library->Close());
    return bench.exitCode();
}
