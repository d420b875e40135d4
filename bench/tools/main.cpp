// The record tools over 100,000 references (or QM_BENCH_REFERENCES), of which one in twenty duplicates
// another: finding the duplicates, changing text and fields, and the summaries. Each change is also timed for
// the longest that the window waited during it, a change of many being timed until it is stored, though the
// window has it at once; with QM_BENCH_GAPS set, each wait past 40 ms (or the milliseconds that it gives) is
// printed with when it ended, also by the monotonic clock, which `perf record -k CLOCK_MONOTONIC` stamps its
// samples with.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "desktop/tools/summaries/Summaries.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/search/SortSpec.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IIdleService.h"
#include "services/IRecordListExtension.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/ProgressCallback.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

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

// Lets the engine's idle work end, and what it started on the pool, such as a checkpoint: the next change
// doesn't wait for the work of the one before.
void idle()
{
    while (GetIdleService()->OnIdle()) {
    }
    QThreadPool::globalInstance()->waitForDone();
}

// Until a change of many that is stored aside has been, as every other change waits for it: a move of none.
void awaitStoring(IDatabase& library)
{
    CBasePtr<IRecordList> moved;
    ThrowOnError(library.MoveToTrash(*GetDatabaseService()->CreateRecordList(), nullptr, moved));
}

// A change run with the progress window that the application gives it, which serves the window's events as
// the change reports.
double longestWaitOfTheWindow(const std::function<void(OVServices::IProgress*)>& change)
{
    const auto progress = Quillmark::CreateProgressCallback();
    return LongestWaitOfTheWindow([&] { change(progress.get()); });
}

void measureChanges(Bench& bench, IDatabase& library)
{
    const auto all = allOf(library);
    const auto extension = GetDatabaseExtension();
    // Each is timed, and then the longest that the window waited during it.
    const auto measure = [&](std::string_view name,
                             const std::function<void(OVServices::IProgress*)>& change) {
        double wait = 0;
        idle();
        bench.time(name, kRecords, 3000, [&] {
            wait = longestWaitOfTheWindow(change);
            awaitStoring(library);
        });
        bench.report("  the longest wait of the window", kRecords, wait, 50, "ms");
    };
    std::int64_t replaced = 0;
    const IDatabaseExtension::Replacement how{false, true, true, Common::ToUTF8(SampleWord(3)),
                                              ToServiceText(L"replaced")};
    measure("change text in the titles", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->ReplaceFieldText(*all, Field::Title, how, progress, replaced));
    });
    bench.report("changes of text in the titles", kRecords, static_cast<double>(replaced), Bench::kNoTarget,
                 "");
    // Keywords are a term list's: each new one goes into it.
    const IDatabaseExtension::Replacement keywords{false, true, false, Common::ToUTF8(SampleWord(2)),
                                                   ToServiceText(L"altered")};
    measure("change text in the keywords", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->ReplaceFieldText(*all, Field::Keywords, keywords, progress, replaced));
    });
    bench.report("changes of text in the keywords", kRecords, static_cast<double>(replaced), Bench::kNoTarget,
                 "");
    const Field links[] = {Field::FileAttachments, Field::Figure};
    measure("change text in any field", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->ReplaceAnyFieldText(
            *all, links, {false, false, false, "replaced", ToServiceText(L"again")}, progress, replaced));
    });
    int changed = 0;
    measure("insert text after a field", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->ChangeField(*all,
                                            {Field::Label, IDatabaseExtension::FieldChange::Edit::InsertAfter,
                                             0, true, false, ToServiceText(L"x")},
                                            progress, changed));
    });
    measure("move a field to another", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->MoveField(
            *all, {Field::Label, Field::Custom5, IDatabaseExtension::FieldMove::Place::After}, progress,
            changed));
    });
    measure("copy a field to another", [&](OVServices::IProgress* progress) {
        ThrowOnError(extension->MoveField(
            *all, {Field::Custom5, Field::Custom6, IDatabaseExtension::FieldMove::Place::Replace, true},
            progress, changed));
    });
}

// Answers the dialog that the command opens, once it is up.
void onNextDialog(const std::function<void(QDialog&)>& answer)
{
    QTimer::singleShot(10, [answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            return answer(*dialog);
        onNextDialog(answer);
    });
}

void choose(QComboBox& popup, const QString& title)
{
    popup.setCurrentIndex(popup.findText(title));
    emit popup.activated(popup.currentIndex());
}

// The commands as the user gives them in the library window, from the menu to the list shown again, its
// alerts answered OK at once: the longest that the window waited meanwhile.
void measureCommands(Bench& bench, const CPath& path)
{
    const ScopedAlertPresenter alerts([](const Alert&) { return AlertAnswer{}; });
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({path}))
        throw std::runtime_error("The library did not open in its window.");
    ILibraryWindow* document = QMDocumentController::shared().frontDocument();
    QWidget* window = document->window();
    const CBasePtr<IDatabase> library = document->getDatabase();
    ServeEvents();
    const auto measure = [&](std::string_view name, std::string_view command,
                             const std::function<void(QDialog&)>& answer) {
        idle();
        onNextDialog(answer);
        double wait = 0;
        bench.time(name, kRecords, 5000, [&] {
            wait = LongestWaitOfTheWindow([&] { CommandRouter::shared().run(command, window); });
            awaitStoring(*library);
        });
        bench.report("  the longest wait of the window", kRecords, wait, 50, "ms");
    };
    measure("Change Text in the window, keywords", "edit.changeText", [](QDialog& dialog) {
        choose(*dialog.findChild<QComboBox*>("field"), "Keywords");
        dialog.findChild<QLineEdit*>("find")->setText(QString::fromStdWString(SampleWord(4)));
        dialog.findChild<StyledTextEntry*>()->textView().setPlainText("changed");
        dialog.findChild<QPushButton*>("change")->click();
    });
    measure("Change Fields in the window, insert after", "tools.changeAndMoveFields", [](QDialog& dialog) {
        choose(*dialog.findChild<QComboBox*>("changeField"), "Label");
        dialog.findChild<StyledTextEntry*>()->textView().setPlainText("y");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

void measureSummaries(Bench& bench, IDatabase& library)
{
    const RecordId first = allOf(library)->GetRecordID(0);
    bench.timeMedian("library summary", kRecords, 300, 5, [&] { LibrarySummaryLines(library); });
    bench.timeMedian("record summary", kRecords, 300, 5, [&] { RecordSummaryLines(first); });
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const auto library = createLibrary(bench.folder() / "tools.qmk");
    measureDuplicates(bench, *library);
    measureSummaries(bench, *library);
    measureChanges(bench, *library);
    ThrowOnError(library->Close());
    SetUpLook();
    measureCommands(bench, bench.folder() / "tools.qmk");
    return bench.exitCode();
}
