// The engine's speed, at 100,000 references unless QM_BENCH_REFERENCES says otherwise. The library is in the
// system's file cache, as after any use. Beside import and search, SQLite alone does the same work, and grep
// searches the records' texts for the common word. Opening, searching, saving and the changes of a tenth of
// the library are each the median of several runs. The growth of the first sorts, the searches and those
// changes is measured beside a library of a tenth the size, in turn with it.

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

#include <QElapsedTimer>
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
// Beside a figure of the library, that of a library of a tenth the references taken in turn with it.
constexpr const char* kGrowthRow = "  growth from a tenth the references, in turn";
constexpr double kMostGrowth = 11;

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

// Lets the engine's idle work end, and what it started on the pool, such as a checkpoint: the next figure
// doesn't share the machine with the work of the one before.
void idle()
{
    while (GetIdleService()->OnIdle()) {
    }
    QThreadPool::globalInstance()->waitForDone();
}

// A library of a tenth the references beside the benchmark's. The sorts, searches and changes that grow
// with the library are taken on both in turn, round by round, so that both meet the machine as it is: the
// ratio of the two, the middle of the rounds' where there are several, is a growth that runs at the two sizes
// taken apart don't give on a shared machine, whose load moves these figures by more than the growth.
CBasePtr<IDatabase> tenthLibrary(Bench& bench)
{
    CBasePtr<IDatabase> library = CreateSampleLibrary(bench.folder() / "Tenth.qmk", 0);
    Engine::RecordImporter importer(*library);
    for (int index = 0; index < kBulk; ++index)
        importer.add(Engine::RecordDraft(SampleRecord(index)));
    importer.commit();
    idle();
    return library;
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

// Read through once, as any use of a library leaves it in the system's cache: writing a million records,
// and SQLite's copy of them beside, leaves part of the file out of it on a busy machine, where the first
// sort after them read 625 MB of it from the disk.
void readIntoCache(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (file.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
}

// Each first sort beside the tenth's, the first of the two alternating: their ratio is the growth.
void measureSorting(Bench& bench, IDatabase& library, IDatabase& tenth)
{
    readIntoCache(library.GetPath());
    readIntoCache(tenth.GetPath());
    const std::pair<const char*, Field> fields[] = {{"title", Field::Title},
                                                    {"year", Field::Year},
                                                    {"journal", Field::SecondaryTitle},
                                                    {"author", Field::Author}};
    bool tenthFirst = false;
    for (const auto& [name, field] : fields) {
        double small = 0;
        const auto sortTenth = [&] { small = MillisecondsOf([&] { sorted(tenth, sortXml(field)); }); };
        if (tenthFirst)
            sortTenth();
        const double own = MillisecondsOf([&] { sorted(library, sortXml(field)); });
        if (!tenthFirst)
            sortTenth();
        bench.report(std::string("sort for the first time by ") + name, kRecords, own, 300, "ms");
        bench.report(kGrowthRow, kRecords, own / small, kMostGrowth, "x");
        tenthFirst = !tenthFirst;
    }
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
    bench.report("open, count, first 50 rows in the library's order", kRecords, Median(times), 100, "ms");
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

void measureSearching(Bench& bench, IDatabase& library, IDatabase& tenth)
{
    const BareSqlite bare(library.GetPath());
    const auto search = [&](const char* name, const std::vector<std::wstring>& words,
                            bool wholeWords = false) {
        const std::string query = anyField(words, wholeWords);
        CBasePtr<IRecordList> found;
        bench.timeMedian(
            name, kRecords, 100, kRuns, [&] { ThrowOnError(library.Search(query, nullptr, nullptr, found)); },
            [&] { bare.scan(words); });
        std::vector<double> ratios;
        for (int run = 0; run < kRuns; ++run) {
            const auto timed = [&](IDatabase& searched) {
                return MillisecondsOf([&] { ThrowOnError(searched.Search(query, nullptr, nullptr, found)); });
            };
            const double first = timed(run % 2 ? tenth : library);
            const double second = timed(run % 2 ? library : tenth);
            ratios.push_back(run % 2 ? second / first : first / second);
        }
        bench.report(kGrowthRow, kRecords, Median(ratios), kMostGrowth, "x");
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

// The changes of a tenth of a library: the median of several runs, each on records that no run before has
// changed: a run on records that the one before had just read and written would find their pages in SQLite's
// cache and the log, which the first doesn't. Each run moves its own records to the Trash and back, so that
// each finds none there.
struct BulkChanges {
    BulkChanges(IDatabase& library)
        : library(library),
          bulk(std::max(1, library.GetRecordCount() / 10)),
          sets(scattered(library, bulk, kRuns)),
          trashed(kRuns)
    {
        const auto all = allOf(library);
        for (int run = 0; run < kRuns; ++run)
            neighbours.push_back(all->CopyRange(run * bulk, bulk));
    }

    IDatabase& library;
    int bulk;
    std::vector<CBasePtr<IRecordList>> sets;
    // Lists made before the runs, so that a run times the change alone.
    std::vector<CBasePtr<IRecordList>> neighbours;
    std::vector<CBasePtr<IRecordList>> trashed;
};

struct BulkChange {
    const char* name;
    std::function<Status(BulkChanges&, int run)> action;
    // A change of many stored on a thread of the pool: the window is answered at once, and the change is
    // whole once stored, which its row times.
    bool storedAside = false;
};

const BulkChange kBulkChanges[] = {
    {"move to the Trash",
     [](BulkChanges& changes, int run) {
         return changes.library.MoveToTrash(*changes.sets[run], nullptr, changes.trashed[run]);
     },
     true},
    {"restore from the Trash",
     [](BulkChanges& changes, int run) {
         CBasePtr<IRecordList> restored;
         return changes.library.RestoreFromTrash(*changes.trashed[run], nullptr, restored);
     },
     true},
    {"set a field, in neighbouring records",
     [](BulkChanges& changes, int run) {
         return GetDatabaseExtension()->SetField(*changes.neighbours[run], Field::Label, "first", nullptr);
     },
     true},
    {"set a field, in scattered records",
     [](BulkChanges& changes, int run) {
         return GetDatabaseExtension()->SetField(*changes.sets[run], Field::Label, "chosen", nullptr);
     },
     true},
};

// A run's figures: until the call answered, and until the change was stored.
struct BulkTimes {
    double answered = 0;
    double stored = 0;
};

void measureBulkChanges(Bench& bench, IDatabase& library, IDatabase& tenth)
{
    BulkChanges changes[] = {BulkChanges(library), BulkChanges(tenth)};
    const auto timed = [](const BulkChange& change, BulkChanges& changes, int run) {
        idle();
        BulkTimes times;
        QElapsedTimer clock;
        clock.start();
        ThrowOnError(change.action(changes, run));
        times.answered = double(clock.nsecsElapsed()) / 1e6;
        Engine::Library::Of(changes.library).awaitChangeAside();
        times.stored = double(clock.nsecsElapsed()) / 1e6;
        return times;
    };
    constexpr std::size_t kChanges = std::size(kBulkChanges);
    std::vector<BulkTimes> times[kChanges];
    std::vector<double> ratios[kChanges];
    const auto round = [&](std::size_t change, int run) {
        // Each round alternates which library goes first.
        const BulkTimes first = timed(kBulkChanges[change], changes[run % 2], run);
        const BulkTimes second = timed(kBulkChanges[change], changes[1 - run % 2], run);
        const BulkTimes own = run % 2 ? second : first;
        const BulkTimes other = run % 2 ? first : second;
        times[change].push_back(own);
        ratios[change].push_back(own.stored / other.stored);
    };
    for (int run = 0; run < kRuns; ++run) {
        round(0, run);
        round(1, run);
    }
    for (std::size_t change = 2; change < kChanges; ++change)
        for (int run = 0; run < kRuns; ++run)
            round(change, run);
    const auto middle = [](const std::vector<BulkTimes>& runs, double BulkTimes::* figure) {
        std::vector<double> figures;
        std::ranges::transform(runs, std::back_inserter(figures),
                               [&](const BulkTimes& run) { return run.*figure; });
        return Median(figures);
    };
    for (std::size_t change = 0; change < kChanges; ++change) {
        const std::string name = kBulkChanges[change].name;
        bench.report(name, kBulk, middle(times[change], &BulkTimes::stored), 500, "ms");
        bench.report(kGrowthRow, kBulk, Median(ratios[change]), kMostGrowth, "x");
        // Not beside the tenth's: a tenth of its tenth may be few enough to be stored at once.
        if (kBulkChanges[change].storedAside)
            bench.report(name + ", until the window answers", kBulk,
                         middle(times[change], &BulkTimes::answered), 100, "ms");
    }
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
    {
        const CBasePtr<IDatabase> tenth = tenthLibrary(bench);
        measureSorting(bench, *library, *tenth);
        measureOpening(bench, library);
        measureSearching(bench, *library, *tenth);
        measureSaving(bench, *library);
        measureBulkChanges(bench, *library, *tenth);
        ThrowOnError(tenth->Close());
    }
    bench.report("memory at the end", kRecords, ResidentMegabytes(), Bench::kNoTarget, "MB");
    measureDamagedGroup(bench, *library);
    ThrowOnError(library->Close());
    return bench.exitCode();
}
