// The library window with 100,000 references (or QM_BENCH_REFERENCES) and 1,000 groups. Each figure ends
// when the result is painted. Beside quick search, SQLite alone reads all records for the same word. Copy
// Formatted is pasted by another program (xclip), the window on an X display of its own (xvfb-run).
// QM_BENCH_LIBRARY_UNTIL=ROW times only the window's rows, in their order, up to the one of that name, and
// neither the launches, Export and Print of all nor the X display's process: at a million those take many
// minutes.

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/guide/QMGSController.h"
#include "desktop/library/actions/CopiedRecordsMimeData.h"
#include "desktop/library/actions/ReferenceOutput.h"
#include "desktop/library/list/QMLibraryHeaderView.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"
#include "gateway/RecordListOutput.h"
#include "support/BareSqlite.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/printing/CustomPrintingView.h"

#include <QClipboard>
#include <QEventLoop>
#include <QMenuBar>
#include <QPageLayout>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>

namespace {

constexpr int kGroups = 1000, kGroupSize = 100;
constexpr int kRuns = 21;
constexpr int kLaunches = 7;
constexpr int kTrashRuns = 5;
// The last argument of the process that copies, and of those that only time the launch.
constexpr const char* kOnX11 = "--x11";
constexpr const char* kTimingLaunch = "--time-launch";

const int kRecords = Bench::references();

// The row after which the window's rows end, when only some are timed.
const std::string kUntil = qEnvironmentVariable("QM_BENCH_LIBRARY_UNTIL").toStdString();
struct Finished {};
void endIfLast(std::string_view row)
{
    if (row == kUntil)
        throw Finished();
}

void createLibrary(const CPath& path)
{
    const auto library = CreateSampleLibrary(path, kRecords);
    CBasePtr<OVServices::IRecordList> all;
    CBasePtr<OVServices::IGroups> groups;
    ThrowOnError(library->GetAllRecords(all));
    ThrowOnError(library->GetGroups(groups));
    for (int index = 0; index < kGroups; ++index) {
        CBasePtr<OVServices::IGroup> group;
        ThrowOnError(groups->CreateGroup(
            "Group " + std::to_string(index), OVServices::GroupType::Plain,
            all->CopyRange(index * kGroupSize % (kRecords - kGroupSize), kGroupSize).get(), group));
    }
    ThrowOnError(library->Close());
}

void paint()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// A large library sorts on other threads while its rows stay as they were, and the status line says so: until
// the sorted rows are painted.
void paintSorted(const QMLibraryWindow& window)
{
    const auto* sorting = window.statusBar()->findChild<QProgressBar*>();
    while (sorting->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    paint();
}

// The getting-started guide shows with the first window on its last page and slides back to the first a page
// at a time, about half a second in all: the window's rows are timed once it rests, as they would otherwise
// share the window's thread with its slides.
void waitForTheGuide()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (const auto* guide = qobject_cast<QMGSController*>(window)) {
            while (guide->isVisible() && (guide->isUpdating() || guide->currentPage() != 0))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }
    paint();
}

// Returns the time that the action took. The memory is the most that the process holds meanwhile.
double measureOutput(Bench& bench, std::string_view name, const std::function<void()>& action,
                     double peakTarget = Bench::kNoTarget)
{
    paint();
    ResetPeakMemory();
    double milliseconds = 0;
    bench.time(name, kRecords, Bench::kNoTarget, [&] { milliseconds = MillisecondsOf(action); });
    bench.report(std::string(name) + ", peak memory", kRecords, PeakResidentMegabytes(), peakTarget, "MB");
    return milliseconds;
}

// A key typed into the list well after the last, so that it begins what the list looks for afresh.
void typeAfterAPause(QWidget& list, Qt::Key key, const QString& text)
{
    static std::uint64_t stamp = 0;
    stamp += 10'000;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(stamp);
        QApplication::sendEvent(&list, &event);
    }
}

// The whole library in the current style.
void measureOutput(Bench& bench, ILibraryWindow& library)
{
    const auto records = library.GetSelectedRecordList();
    const CPath exported = bench.folder() / "Export.rtf";
    const double exporting = measureOutput(bench, "Export all as RTF", [&] {
        (void)SaveRecordList(*records, PrintStream::OutputFormat::Rtf, exported,
                             {.progressMessage = "Exporting References..."});
    });
    std::filesystem::remove(exported.native());
    const CPath printed = bench.folder() / "Print.pdf";
    const double printing = measureOutput(bench, "Print all, to PDF", [&] {
        WithReferencePrinting(*records, "Large Library", [&](const CustomPrintingView& view) {
            if (!view.printToPdf(printed, QPageLayout(QPageSize::A4, QPageLayout::Portrait, QMarginsF() + 72),
                                 "Large Library", {}))
                throw std::runtime_error("Printing failed.");
        });
    });
    // Within so many times the export of the same references in the same run.
    bench.report("Print all, to PDF, times the RTF export", kRecords, printing / exporting, 3, "x");
}

// Pasted by another program, which reads the clipboard of the X display as it comes.
void measureCopy(Bench& bench, QMLibraryView& table)
{
    CommandRouter::shared().run("edit.selectAll", &table);
    const CPath pasted = bench.folder() / "Pasted.rtf";
    measureOutput(
        bench, "Copy Formatted, all, then paste as RTF",
        [&] {
            CommandRouter::shared().run("edit.copyFormatted", &table);
            // The window goes on meanwhile.
            QProcess paste;
            QEventLoop pasting;
            QObject::connect(&paste, &QProcess::finished, &pasting, &QEventLoop::quit);
            QObject::connect(&paste, &QProcess::errorOccurred, &pasting, &QEventLoop::quit);
            paste.setStandardOutputFile(pasted.qstring());
            paste.start("xclip", {"-o", "-selection", "clipboard", "-t", "text/rtf"});
            pasting.exec();
            if (paste.exitCode() != 0 || !std::filesystem::file_size(pasted.native()))
                throw std::runtime_error("The paste failed.");
        },
        300);
    std::filesystem::remove(pasted.native());
}

// Copy writes the references on the pool once it has answered: the rows after it time their own commands
// only, not that writing beside them.
void waitForCopiedBytes()
{
    const auto* copied = dynamic_cast<const CopiedRecordsMimeData*>(QGuiApplication::clipboard()->mimeData());
    std::string bytes;
    if (!copied || copied->bytes()->GetBytes(nullptr, bytes) != Status::Ok)
        throw std::runtime_error("Copy wrote nothing.");
}

void measureRows(Bench& bench, QMLibraryWindow& window, const CPath& path)
{
    QMLibraryView& table = window.tableView();
    const auto time = [&](std::string_view name, double target, int runs,
                          const std::function<void()>& action) {
        paint();
        bench.timeMedian(name, kRecords, target, runs, [&] { action(), paint(); });
        endIfLast(name);
    };
    const auto scroll = [&] { table.verticalScrollBar()->triggerAction(QScrollBar::SliderPageStepAdd); };
    // Until the sorted rows are painted, and beside it until the window has painted its answer to the click:
    // a large library's rows as they were, while it sorts.
    const auto sortBy = [&](std::string_view name, Field field) {
        double answered = 0;
        time(name, 400, 1, [&] {
            answered = MillisecondsOf([&] { emit table.header().didClickTableColumn(field), paint(); });
            paintSorted(window);
        });
        bench.report(std::string(name) + ", until the window answers", kRecords, answered, 100, "ms");
        endIfLast(name);
    };
    const auto search = [&](const std::wstring& text) {
        window.searchField().setText(ToQString(text));
        QTest::keyClick(&window.searchField(), Qt::Key_Return);
    };
    const BareSqlite bare(path);
    const auto searchFor = [&](std::string_view name, const std::wstring& word) {
        paint();
        bench.time(name, kRecords, 150, [&] { search(word), paint(); }, [&] { bare.scan({&word, 1}); });
        endIfLast(name);
    };

    // The first pages, as the library is new to the window and its sort, its groups' upkeep and the keeping
    // of its order run between them: the middle step hides the longest.
    paint();
    std::vector<double> steps(kRuns);
    std::ranges::generate(steps, [&] { return MillisecondsOf([&] { scroll(), paint(); }); });
    bench.report("scroll a page", kRecords, Median(steps), 16, "ms");
    bench.report("scroll a page, the longest step", kRecords, std::ranges::max(steps), 16, "ms");
    endIfLast("scroll a page");
    time("move the selection, with preview", 30, kRuns, [&] { QTest::keyClick(&table, Qt::Key_Down); });
    time("type a letter", Bench::kNoTarget, 1, [&] { QTest::keyClick(&table, 'm'); });
    waitForTheGuide();
    searchFor("quick search, a rare word", SampleWord(1000));
    searchFor("quick search, a word in nearly all", SampleWord(0));
    time("end the search", Bench::kNoTarget, 1, [&] { search({}); });
    sortBy("click the Title header", Field::Title);
    sortBy("click the Year header", Field::Year);
    time("type a letter, sorted by year", 100, 1, [&] { typeAfterAPause(table, Qt::Key_M, "m"); });
    time("type a digit, sorted by year", 100, 1, [&] { typeAfterAPause(table, Qt::Key_1, "1"); });
    // Fields sorted by a number, each sorted first untimed; then by year again, as the rows after these found
    // it.
    const auto sortUntimed = [&](Field field) {
        emit table.header().didClickTableColumn(field);
        paintSorted(window);
    };
    sortUntimed(Field::RecordNumber);
    time("type a digit, sorted by record number", 100, 1, [&] { typeAfterAPause(table, Qt::Key_1, "1"); });
    sortUntimed(Field::AddedToLibrary);
    time("type a digit, sorted by date added", 100, 1, [&] { typeAfterAPause(table, Qt::Key_1, "1"); });
    sortUntimed(Field::Year);

    QMenu* menu = window.menuBar()->actions().at(2)->menu();
    time("Select All, then open a menu", 100, 1, [&] {
        CommandRouter::shared().run("edit.selectAll", &table);
        menu->popup({});
    });
    menu->close();
    time("scroll a page, all selected", 16, kRuns, scroll);

    std::vector<int> quarter(kRecords / 4);
    std::iota(quarter.begin(), quarter.end(), 0);
    table.selectRows(quarter);
    sortBy("click a header, a quarter selected", Field::Author);
    time("scroll a page, that selection scattered", 16, kRuns, scroll);

    // The commands on that selection: each starts from the same quarter, scattered.
    std::vector<int> scattered;
    for (const auto& [first, last] : table.selectedRanges())
        for (int row = first; row <= last; ++row)
            scattered.push_back(row);
    const auto run = [&](const char* command) { CommandRouter::shared().run(command, &table); };
    const auto onScattered = [&](std::string_view name, const char* command) {
        table.selectRows(scattered);
        time(name, 100, 1, [&] { run(command); });
    };
    onScattered("Select All, a quarter selected and scattered", "edit.selectAll");
    time("Unselect All, all selected", 100, 1, [&] { run("edit.selectAll"); });
    table.selectRows(scattered);
    time("click a row, a quarter scattered", 100, 1, [&] {
        QTest::mouseClick(
            table.viewport(), Qt::LeftButton, {},
            {table.columnViewportPosition(0) + 4, table.rowViewportPosition(table.rowAt(0)) + 4});
    });
    onScattered("Copy, a quarter scattered", "edit.copy");
    waitForCopiedBytes();
    // All references again are sorted aside in a large library: the next command is timed once they are
    // shown, without that sort's end within it.
    const auto showAll = [&] { run("references.showAll"), paintSorted(window); };
    onScattered("Show Selected, a quarter scattered", "references.showSelected");
    showAll();
    onScattered("Hide Selected, a quarter scattered", "references.hideSelected");
    showAll();

    if (kUntil.empty()) {
        CommandRouter::shared().run("edit.selectAll", &table);
        measureOutput(bench, *QMDocumentController::shared().frontDocument());
    }
    // Late, since it takes them out of the library.
    onScattered("Delete, a quarter scattered", "references.delete");

    // Timed once the move to the Trash is stored, which a change of one waits for.
    table.selectRows({0});
    run("references.markAsRead");
    for (const auto& [name, command] : {std::pair("Mark as Unread, all", "references.markAsUnread"),
                                        std::pair("Mark as Read, all", "references.markAsRead")}) {
        run("edit.selectAll");
        time(name, 100, 1, [&] { run(command); });
        table.selectRows({0});
    }

    // The quarter that Delete moved there: until its rows are sorted and painted, and beside it until the
    // window has painted its answer. The middle of several selections, each after All References shown again
    // untimed: the first alone, while the marks above are stored, took 17 to 60 ms at 100,000 in ten runs of
    // one build.
    auto* groups = QMDocumentController::shared().frontDocument()->providers().find<ILibraryGroups>();
    std::vector<double> sorted(kTrashRuns), answered(kTrashRuns);
    for (int run = 0; run < kTrashRuns; ++run) {
        if (run > 0)
            groups->selectGroup(kAllReferencesId), paintSorted(window);
        paint();
        sorted[run] = MillisecondsOf([&] {
            answered[run] = MillisecondsOf([&] { groups->selectGroup(kTrashId), paint(); });
            paintSorted(window);
        });
    }
    bench.report("select the Trash, a quarter in it", kRecords, Median(sorted), 400, "ms");
    bench.report("select the Trash, a quarter in it, until the window answers", kRecords, Median(answered),
                 100, "ms");
}

void measure(Bench& bench, QMLibraryWindow& window, const CPath& path)
{
    try {
        measureRows(bench, window, path);
    } catch (const Finished&) {
    }
}

// When the window first shows its rows: once the paint that drew them has gone to the screen, which is before
// the window's other events are served, as what waits for the rows' first paint.
class FirstShownRows : public QObject {
public:
    FirstShownRows(QWidget& window, QWidget& rows) : m_rows(rows)
    {
        // The window paints as its system window is exposed, and each time that it is asked to update.
        window.installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
        rows.installEventFilter(this);
    }

    std::optional<qint64> shownAt() const { return m_shownAt; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_rows) {
            m_painted = m_painted || event->type() == QEvent::Paint;
            return false;
        }
        if (m_shownAt || m_delivering ||
            (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest))
            return false;
        // Delivered here, so that what follows it is known.
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        if (m_painted)
            m_shownAt = QDateTime::currentMSecsSinceEpoch();
        return true;
    }

    QWidget& m_rows;
    bool m_painted = false, m_delivering = false;
    std::optional<qint64> m_shownAt;
};

// Launches that only time the painted rows add them to a file: its median is the figure.
void reportLaunches(Bench& bench, std::string_view name, const CPath& times)
{
    std::vector<double> milliseconds;
    std::ifstream file(times.native());
    for (double value = 0; file >> value;)
        milliseconds.push_back(value);
    if (milliseconds.empty())
        return;
    const auto middle = milliseconds.begin() + std::ssize(milliseconds) / 2;
    std::ranges::nth_element(milliseconds, middle);
    bench.report(name, kRecords, *middle, 1000, "ms");
}

// A library with its data folder, as a launch that is the first to open it finds it.
void copyLibrary(const CPath& from, const CPath& to)
{
    const auto dataFolder = [](const CPath& library) {
        return std::filesystem::path(library.native()).replace_extension(".Data");
    };
    std::filesystem::remove_all(dataFolder(to));
    std::filesystem::copy_file(from.native(), to.native(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy(dataFolder(from), dataFolder(to), std::filesystem::copy_options::recursive);
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    if (argc == 1) {
        // In a second process, so that neither the launch nor its memory owes anything to the making.
        const QCoreApplication application(argc, argv);
        const CPath path = bench.folder() / "Large.qmk";
        bench.time("make the library", kRecords, Bench::kNoTarget, [&] { createLibrary(path); });
        const QString self = QCoreApplication::applicationFilePath();
        const auto launch = [&](const CPath& library, const QStringList& more) {
            return QProcess::execute(
                self,
                QStringList{library.qstring(), QString::number(QDateTime::currentMSecsSinceEpoch())} + more);
        };
        if (!kUntil.empty())
            return launch(path, {});
        // Each as the first to open its library, which it sorts, and then as a library opens that has been
        // shown before: in the order that it kept as the process that measures closed it.
        int status = 0;
        const CPath unsorted = bench.folder() / "Unsorted.qmk", firstTimes = bench.folder() / "First.txt",
                    keptTimes = bench.folder() / "Kept.txt";
        for (int run = 0; run < kLaunches; ++run) {
            copyLibrary(path, unsorted);
            status |= launch(unsorted, {firstTimes.qstring(), kTimingLaunch});
        }
        reportLaunches(bench, "from launch to painted rows, not yet sorted", firstTimes);
        reportLaunches(bench, "from launch to sorted rows, not yet sorted", firstTimes.wide() + L".sorted");
        status |= launch(path, {});
        for (int run = 0; run < kLaunches; ++run)
            status |= launch(path, {keptTimes.qstring(), kTimingLaunch});
        reportLaunches(bench, "from launch to painted rows, in the order kept", keptTimes);
        // And in a third on an X display of its own, far above the numbers that people give theirs. Its key
        // is in the benchmark's folder: xvfb-run leaves its server running when it can't remove a folder of
        // its own.
        const QString display = QString::number(2000 + QRandomGenerator::global()->bounded(40000));
        const QString key = (bench.folder() / "Xauthority").qstring();
        return QProcess::execute("xvfb-run",
                                 {"-a", "-n", display, "-f", key, "-s",
                                  "-nolisten tcp -screen 0 1600x1000x24", self, path.qstring(), kOnX11}) |
               status;
    }

    const bool onX11 = argv[argc - 1] == std::string_view(kOnX11);
    const bool timingLaunch = argv[argc - 1] == std::string_view(kTimingLaunch);
    if (onX11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    const QApplication application(argc, argv);
    SetUpLook();
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({argv[1]}))
        return EXIT_FAILURE;
    auto& window = static_cast<QMLibraryWindow&>(*QMDocumentController::shared().frontDocument()->window());
    window.resize(1280, 800);
    const FirstShownRows shown(window, *window.tableView().viewport());
    // As a window manager would, once the window is on the screen: on X, one not yet mapped takes no focus.
    if (!QTest::qWaitForWindowExposed(&window))
        return EXIT_FAILURE;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "The library window never became active.\n");
        return EXIT_FAILURE;
    }
    paint();
    if (onX11) {
        bench.report("memory, on an X display", kRecords, ResidentMegabytes(), Bench::kNoTarget, "MB");
        measureCopy(bench, window.tableView());
        return bench.exitCode();
    }
    if (timingLaunch) {
        const qint64 launched = std::atoll(argv[2]);
        std::ofstream(argv[3], std::ios::app)
            << shown.shownAt().value_or(QDateTime::currentMSecsSinceEpoch()) - launched << '\n';
        paintSorted(window);
        std::ofstream(std::string(argv[3]) + ".sorted", std::ios::app)
            << QDateTime::currentMSecsSinceEpoch() - launched << '\n';
        return EXIT_SUCCESS;
    }
    bench.report("memory", kRecords, ResidentMegabytes(), 250, "MB");
    measure(bench, window, argv[1]);
    return bench.exitCode();
}
