// The record tools over 100,000 references (or QM_BENCH_REFERENCES), of which one in twenty duplicates
// another: finding the duplicates, changing text and fields, and the summaries.

#include "desktop/tools/summaries/Summaries.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/search/SortSpec.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IRecordListExtension.h"
#include "support/Bench.h"
#include "support/SampleData.h"

#include <sqlite3.h>

#include <random>

using namespace OVServices;
using Quillmark::IDatabaseExtension;

namespace {

const int kRecords = Bench::references();
const int kDuplicates = kRecords / 20;

// The first ones are the sample's; the rest copy records among them, in another order.
CBasePtr<IDatabase> createLibrary(const CPath& path)
{
    const auto library = CreateSampleLibrary(path, kRecords - kDuplicates);
    std::mt19937 random(7);
    std::string xml(RecordXml::kExportOpening);
    for (int i = 0; i < kDuplicates; ++i)
        AppendRecordXml(xml, SampleRecord(static_cast<int>(random() % (kRecords - kDuplicates))));
    xml += RecordXml::kExportClosing;
    CBasePtr<IRecordList> imported;
    ThrowOnError(library->ImportRecords(xml, nullptr, imported));
    return library;
}

CBasePtr<IRecordList> allOf(IDatabase& library)
{
    CBasePtr<IRecordList> all;
    ThrowOnError(library.GetAllRecords(all));
    return all;
}

// SQLite grouping the same keys, made of the same fields folded the same way, from a table of its own.
class BareGrouping {
public:
    explicit BareGrouping(const CPath& file, IRecordList& records)
    {
        sqlite3_open(file.utf8().c_str(), &m_db);
        sqlite3_exec(m_db, "CREATE TABLE keys (number INTEGER PRIMARY KEY, key TEXT)", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO keys VALUES (?, ?)", -1, &insert, nullptr);
        const Field fields[] = {Field::Author, Field::Year, Field::Title};
        std::vector<RecordRow> rows;
        ThrowOnError(GetRecordListExtension()->GetRows(records.GetRecordIDs(), fields, rows));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::wstring key;
            for (const std::string& text : rows[i].texts)
                key += Orvane::FoldText(Common::UTF8ToWide(text)) + L'\t';
            const std::string utf8 = Common::ToUTF8(key);
            sqlite3_bind_int(insert, 1, static_cast<int>(i));
            sqlite3_bind_text(insert, 2, utf8.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BareGrouping() { sqlite3_close(m_db); }

    int groupBy() const
    {
        int sets = 0;
        sqlite3_exec(
            m_db, "SELECT key, COUNT(*) FROM keys GROUP BY key HAVING COUNT(*) > 1",
            [](void* count, int, char**, char**) { return ++*static_cast<int*>(count), 0; }, &sets, nullptr);
        return sets;
    }

private:
    sqlite3* m_db = nullptr;
};

void measureDuplicates(Bench& bench, IDatabase& library)
{
    const auto all = allOf(library);
    SortSpec order(15);
    for (const Field field : {Field::Author, Field::Year, Field::Title, Field::ReferenceType})
        order.AppendField(field);
    const BareGrouping bare(bench.folder() / "keys.sqlite", *all);
    CBasePtr<IRecordList> sets, duplicates;
    bench.time(
        "find duplicates, to the first set shown", kRecords, 1500,
        [&] {
            ThrowOnError(GetRecordListExtension()->FindDuplicates(*all, order.GetXML(), true, nullptr, sets,
                                                                  duplicates));
        },
        [&] { bare.groupBy(); });
    bench.report("duplicates found", kRecords, duplicates->GetCount(), Bench::kNoTarget, "references");
}

void measureChanges(Bench& bench, IDatabase& library)
{
    const auto all = allOf(library);
    const auto extension = GetDatabaseExtension();
    std::int64_t replaced = 0;
    const IDatabaseExtension::Replacement how{false, true, true, Common::ToUTF8(SampleWord(3)),
                                              ToServiceText(L"replaced")};
    bench.time("change text in the titles", kRecords, 3000, [&] {
        ThrowOnError(extension->ReplaceFieldText(*all, Field::Title, how, nullptr, replaced));
    });
    bench.report("changes of text", kRecords, static_cast<double>(replaced), Bench::kNoTarget, "");
    const Field links[] = {Field::FileAttachments, Field::Figure};
    bench.time("change text in any field", kRecords, 3000, [&] {
        ThrowOnError(extension->ReplaceAnyFieldText(
            *all, links, {false, false, false, "replaced", ToServiceText(L"again")}, nullptr, replaced));
    });
    int changed = 0;
    bench.time("insert text after a field", kRecords, 3000, [&] {
        ThrowOnError(extension->ChangeField(*all,
                                            {Field::Label, IDatabaseExtension::FieldChange::Edit::InsertAfter,
                                             0, true, false, ToServiceText(L"x")},
                                            nullptr, changed));
    });
    bench.time("move a field to another", kRecords, 3000, [&] {
        ThrowOnError(extension->MoveField(
            *all, {Field::Label, Field::Custom5, IDatabaseExtension::FieldMove::Place::After}, nullptr,
            changed));
    });
    bench.time("copy a field to another", kRecords, 3000, [&] {
        ThrowOnError(extension->MoveField(
            *all, {Field::Custom5, Field::Custom6, IDatabaseExtension::FieldMove::Place::Replace, true},
            nullptr, changed));
    });
}

void measureSummaries(Bench& bench, IDatabase& library)
{
    const RecordId first = allOf(library)->GetRecordID(0);
    bench.timeMedian("library summary", kRecords, 300, 5, [&] { LibrarySummaryLines(library); });
    bench.timeMedian("record summary", kRecords, 300, 5, [&] { RecordSummaryLines(first); });
}

} // namespace

int main()
{
    Bench bench;
    const auto library = createLibrary(bench.folder() / "tools.qmk");
    measureDuplicates(bench, *library);
    measureSummaries(bench, *library);
    measureChanges(bench, *library);
    return bench.exitCode();
}
