// Term lists of 100,000 terms, and what collecting terms adds to an import of 100,000 references (or
// QM_BENCH_REFERENCES); then, in the application, updating the Authors list from all references, the term
// list window with 100,000 terms, and a subject bibliography by keywords. Window figures end when it is
// painted.

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/terms/QMCustomNSTableView.h"
#include "desktop/terms/QMTermListDialogController.h"
#include "desktop/terms/subject/QMSelectTermsController.h"
#include "desktop/terms/subject/QMSubjectBibliographyController.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "desktop/terms/subject/SubjectBibliographyView.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IAutoCompleteParser.h"
#include "services/ITermLists.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <sys/resource.h>

using namespace Quillmark;

namespace {

constexpr int kCount = 100'000;
// Read before main begins, which references() allows, being static and needing no Bench.
const int kRecords = Bench::references();
// Odd, so that one run lies in the middle.
constexpr int kRuns = 21;
constexpr double kKeystrokeMs = 5;

// Of all the process's threads so far, the RTF stream's writer too.
double processorMilliseconds()
{
    // Counts from the start of the process, so callers take a difference. User and system time of
    // all threads are added and may exceed the time on the clock; 2 s and 500,000 microseconds
    // make 2500 ms.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto milliseconds = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Term 1000 is word 49, word 3 and "1000", since 1000 = 3 * 317 + 49. The number at the end keeps
// terms distinct even where their words are the same. Neighbouring indexes differ in their first
// word, so the terms are not made in alphabetical order.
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
    // Timed once, because a second run would find the terms already in the list.
    bench.time("add terms", kCount, Bench::kNoTarget,
               [&] { ThrowOnError(keywords->AddTerms(terms, added)); });

    const auto parser = CreateAutoCompleteParser();
    parser->AttachTermList(keywords, Field::Keywords);
    // An "a" to complete, then 20 whole terms, a line each. The last has index 19 * 4999 = 94,981,
    // below kCount, so all of them are in the list.
    std::string field = "a";
    for (int i = 0; i < 20; ++i)
        field += '\r' + sampleTerm(i * 4999);
    IAutoCompleteParser::ParseResult result;
    bench.timeMedian("complete in a field of 21 terms", kCount, kKeystrokeMs, kRuns,
                     [&] { ThrowOnError(parser->Parse(field, 1, result)); });
    // The count itself is dropped; it is asked for the sorting that it brings about.
    bench.time("put in alphabetical order", kCount, Bench::kNoTarget, [&] { keywords->GetTermCount(); });
}

// Writes all records as one XML text, then uses that same text for the reading and for both
// imports, so that their figures can be compared.
void measureImport(Bench& bench)
{
    std::string xml(RecordXml::kExportOpening);
    double writingMs = 0;
    for (int i = 0; i < kRecords; ++i) {
        const QMRecord record = SampleRecord(i);
        // Only the writing is added up; making the sample record stays outside the clock.
        writingMs += MillisecondsOf([&] { AppendRecordXml(xml, record); });
    }
    xml += RecordXml::kExportClosing;
    bench.report("write record XML", kRecords, writingMs, Bench::kNoTarget, "ms");
    // The callback keeps no record, so that storing them does not count.
    bench.time("read record XML", kRecords, Bench::kNoTarget,
               [&] { (void)RecordXmlReader([](QMRecord&&) { return true; }).read(xml); });

    // Each round imports into a new, empty library, so the difference between the two rows is what
    // collecting terms costs.
    for (const bool collect : {false, true}) {
        const auto library = CreateSampleLibrary(bench.folder() / (collect ? "with.qmk" : "without.qmk"), 0);
        const auto lists = GetTermLists(library.get());
        // A new library comes with term lists. Each deletion moves the rest up, so the first is
        // deleted until none is left.
        while (!collect && lists->GetListCount() > 0)
            ThrowOnError(lists->DeleteList(lists->GetListAt(0)->GetName()));
        // Declared outside the action, so that releasing the list is not timed.
        CBasePtr<OVServices::IRecordList> imported;
        bench.time(collect ? "import it, collecting terms" : "import it without term lists", kRecords,
                   Bench::kNoTarget, [&] { ThrowOnError(library->ImportRecords(xml, nullptr, imported)); });
    }
}

// Ends a window's figure at its pixels: show() and scrolling only queue the painting. The second
// call delivers what the first has posted.
void paint()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Needs a QApplication and a closed library at the path. The steps build on each other: the
// bibliography window shows the terms that the controller gathered and selected before, and the
// RTF is saved from that window.
void measureWindows(Bench& bench, const CPath& path)
{
    SetUpLook();
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({path}))
        throw std::runtime_error("The library did not open.");
    ILibraryWindow& library = *QMDocumentController::shared().frontDocument();
    const auto all = library.currentRecordList();
    const auto lists = GetTermLists(library.getDatabase().get());

    const auto authors = lists->GetListByName("Authors");
    // The import has already filled this list. Emptied first, it has to take every author anew
    // instead of finding them there.
    std::vector<int> everyTerm(authors->GetTermCount());
    std::iota(everyTerm.begin(), everyTerm.end(), 0);
    ThrowOnError(authors->DeleteTerms(everyTerm, nullptr));
    int added = 0;
    bench.time("update the Authors list from all references", kRecords, 2000, [&] {
        ThrowOnError(authors->AddTermsFromRecords(*all, authors->GetLinkedFields(), nullptr, added));
    });

    std::unique_ptr<QMTermListDialogController> window;
    // Serves what opening the library has left queued, so that it does not count as the dialog's.
    paint();
    // As the first time in a session, the window reads the list in alphabetical order.
    const double opening = MillisecondsOf([&] {
        window = std::make_unique<QMTermListDialogController>();
        window->loadPopups();
        window->initDialog(2, nullptr, QMTermListDialogController::TermsTab, &library);
        window->show();
        paint();
    });
    // Counted after the opening is timed: a count puts the list in order, as in measureList, and
    // would take that work out of the figure.
    const int keywords = lists->GetListForField(Field::Keywords)->GetTermCount();
    bench.report("open the term list window with its keywords", keywords, opening, 300, "ms");
    QScrollBar& bar = *window->termsView().verticalScrollBar();
    bench.timeMedian("scroll its terms a page", keywords, 16, kRuns, [&] {
        bar.triggerAction(QScrollBar::SliderPageStepAdd);
        paint();
    });
    QMCustomNSTableView& terms = window->termsView();
    bench.timeMedian("delete a term in it", keywords, 100, kRuns, [&] {
        // Each run deletes another term, since the next one moves up to row 0; the deleted row's
        // selection has to be made again.
        terms.selectRow(0);
        QTest::keyClick(&terms, Qt::Key_Delete);
        paint();
    });
    // The references bar and terms point into this window and must not be used from here on.
    window.reset();

    SubjectBibController controller;
    controller.setRecordSource(all);
    controller.chosenFields = {Field::Keywords};
    controller.settings.othersSeparate = true;
    double wait = 0;
    // Both figures come from one run: the wait is taken inside the timed action, as the terms
    // cannot be gathered afresh for it under the same conditions.
    bench.time("subject bibliography by keywords: gather the terms", kRecords, Bench::kNoTarget,
               [&] { wait = LongestWaitOfTheWindow([&] { controller.GatherTerms(); }); });
    bench.report("  the longest wait of the window", kRecords, wait, 50, "ms");
    {
        // Sorting keeps what is selected: here in as many pieces as half the terms.
        QMSelectTermsController choice(controller, nullptr);
        choice.show();
        QTableView& table = choice.table();
        QItemSelection everyOther;
        // Steps over every second row, so no two ranges touch: 100 terms give 50 ranges, each
        // across columns 0 and 1.
        for (int row = 0; row < table.model()->rowCount(); row += 2)
            everyOther.select(table.model()->index(row, 0), table.model()->index(row, 1));
        // Selected in one call, so the view hears of one change and not of one for each row. The
        // paint after it keeps this out of the sorting's figure.
        table.selectionModel()->select(everyOther, QItemSelectionModel::ClearAndSelect);
        paint();
        QHeaderView& header = *table.horizontalHeader();
        bench.time("subject bibliography: sort the terms to choose, every other one selected",
                   std::ssize(controller.terms()), Bench::kNoTarget, [&] {
                       // Clicks the header of column 1, four pixels in from its left edge, as a
                       // user would to sort by it.
                       QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                                         {header.sectionViewportPosition(1) + 4, 4});
                       paint();
                   });
    }
    // Selects all terms by index, whatever was selected in the dialog, so that the bibliography is
    // as large as it can be.
    std::vector<int> everyOne(controller.terms().size());
    std::iota(everyOne.begin(), everyOne.end(), 0);
    controller.SelectTerms(everyOne);
    std::unique_ptr<QMSubjectBibliographyController> shown;
    QElapsedTimer opened;
    // Runs on through the next row until the last page is painted. With the first page at 800 ms
    // and the last at 3000, "all of it" is 3000, not 2200.
    opened.start();
    bench.time("subject bibliography: its first page shown", kRecords, 1000, [&] {
        shown = std::make_unique<QMSubjectBibliographyController>(controller, "Large", nullptr);
        shown->show();
        paint();
    });
    // All of it is there once the window shows: its last page is one scroll away.
    SubjectBibliographyView& view = shown->view();
    view.scrollBar().setValue(view.scrollBar().maximum());
    paint();
    bench.report("subject bibliography: all of it", kRecords, double(opened.elapsed()), 10'000, "ms");
    // Goes upwards, because the view stands at its end and could not scroll further down.
    bench.timeMedian("subject bibliography: scroll a page", kRecords, 16, kRuns, [&] {
        view.scrollBar().triggerAction(QScrollBar::SliderPageStepSub);
        paint();
    });
    bench.timeMedian("subject bibliography: jump to a place never shown", kRecords, 100, kRuns, [&] {
        // Each place follows from the last, so the runs differ yet need no random numbers. With a
        // maximum of 4,000,000 and the bar at 3,000,000, the remainder is 27 and the new place
        // 2,000,000 + 27 * 131 = 2,003,537. The next remainder is 564, which leads to 2,073,884.
        view.scrollBar().setValue(view.scrollBar().maximum() / 2 + view.scrollBar().value() % 997 * 131);
        paint();
    });
    const CPath saved = bench.folder() / "Subject.rtf";
    // Its processor time grows with the library where its time, which waits for the disk's reads of
    // records in the terms' order, may not.
    ResetPeakMemory();
    const double processorBefore = processorMilliseconds();
    bench.time("subject bibliography: saved as RTF", kRecords, Bench::kNoTarget,
               [&] { (void)shown->saveAs(saved.qstring(), 0); });
    bench.report("subject bibliography, saved as RTF: processor time", kRecords,
                 processorMilliseconds() - processorBefore, Bench::kNoTarget, "ms");
    // The peak of the whole process since the reset, with what it held before the save, not the
    // growth alone.
    bench.report("subject bibliography, saved as RTF: peak memory", kRecords, PeakResidentMegabytes(),
                 Bench::kNoTarget, "MB");
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the QApplication, whose start sets off the watch for unanswered dialogs, and
    // outlives it, so the folder is still there while the application closes.
    Bench bench;
    // The library is a temporary that lives until measureList returns. It has no references, as
    // only its term list is used.
    measureList(bench, *CreateSampleLibrary(bench.folder() / "terms.qmk", 0));
    measureImport(bench);

    const CPath large = bench.folder() / "Large.qmk";
    // Closed here because the application opens the same file by its path. Its import has
    // collected the authors and keywords that the windows show.
    ThrowOnError(CreateSampleLibrary(large, kRecords)->Close());
    const QApplication application(argc, argv);
    measureWindows(bench, large);
    return bench.exitCode();
}
