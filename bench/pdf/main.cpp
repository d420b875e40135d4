// A PDF of 1,000 pages, which the benchmark makes. Its notes: saving many of them into the file, and the
// steps of drawing, moving and resizing one in the view, each of which repaints only the note. Then the
// library window's PDF pane, in a second process, with the file attached to one of 100,000 references (or
// QM_BENCH_REFERENCES): the first page shown, repainting, paging and finding, beside what Poppler's own
// pdftoppm and pdftotext take for the same in the same run.

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IPdfCollection.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

namespace {

// This number is also written out in kOnLastPage and in the name of the paging row, as kNotes is
// in the name of the saving row: a change here needs those changed too, and the search for the
// phrase would otherwise find nothing or stop early.
constexpr int kPages = 1000;
constexpr int kNotes = 200;
constexpr double kSaveMs = 300;
constexpr double kStepMs = 8;
constexpr int kSteps = 60;

// Pages of forty lines of text each, in Helvetica.
QByteArray longPdf(int pages)
{
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qint64> offsets;
    // Objects are numbered by their place in offsets, from 1, so the cross-reference table can be
    // written straight from that list. The position is taken before the object is appended. What
    // comes back is the reference by which other objects name it: "3 0 R" for the font, then "4 0
    // R" and "5 0 R" for the first page's content and the page itself.
    const auto add = [&](const QByteArray& object) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
        return QByteArray::number(offsets.size()) + " 0 R";
    };
    // Has to be added first: the trailer names object 1 as the root, and the catalog names object
    // 2 as the page tree before that is written.
    add("<</Type/Catalog/Pages 2 0 R>>");
    offsets.push_back(0); // the page tree, written last
    const QByteArray font = add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        // The first line's baseline is at 760 and each T* goes 12 down, so the fortieth is at 760
        // - 39 * 12 = 292, well within the page's height of 792.
        QByteArray text = "BT /F 10 Tf 12 TL 60 760 Td\n";
        for (int line = 0; line < 40; ++line)
            text += "(Line " + QByteArray::number(line) + " of page " + QByteArray::number(page + 1) +
                    ": the quick brown fox jumps over the lazy dog.) Tj T*\n";
        text += "ET";
        const QByteArray content =
            add("<</Length " + QByteArray::number(text.size()) + ">>\nstream\n" + text + "\nendstream");
        kids += add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F " + font +
                    ">>>>/Contents " + content + ">>") +
                ' ';
    }
    // The tree lists its pages, whose numbers are known only now. It is written by hand rather
    // than with add, which would give it the next free number instead of the 2 that the catalog
    // and the pages refer to.
    offsets[1] = pdf.size();
    pdf += "2 0 obj\n<</Type/Pages/Count " + QByteArray::number(pages) + "/Kids[" + kids + "]>>\nendobj\n";
    const qint64 xref = pdf.size();
    // One more entry than there are objects, for the free entry 0 at the head. Each entry takes
    // exactly 20 bytes, as readers find one by multiplying: ten digits, hence the padding with
    // zeros, and ten more characters with the space before the line's end.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size " + QByteArray::number(offsets.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

std::shared_ptr<PdfNote> someNote(int index)
{
    // The remainders by 7 and 11 scatter the notes over the page, while the one by 4 picks the
    // kind. Index 9 gives a circle at x = 60 + 2 * 60 = 180 and y = 100 + 9 * 50 = 550. Even the
    // widened text box ends at 420 + 150 = 570 at most, within the page's 612.
    const QRectF bounds(60 + index % 7 * 60, 100 + index % 11 * 50, 50, 30);
    switch (index % 4) {
    case 0: return PdfNote::create(NoteKind::Square, bounds);
    case 1: return PdfNote::create(NoteKind::Circle, bounds);
    case 2: {
        auto note = PdfNote::create(NoteKind::FreeText, bounds.adjusted(0, 0, 100, 20));
        note->setString("A note in a text box");
        return note;
    }
    default:
        // Steps by 12, the distance between the text's lines: index 3 is at 748 - 36 = 712.
        return PdfNote::fromLines(NoteKind::Highlight, {{{60, 748 - index % 40 * 12.0, 300, 12}, "line"}}, 0);
    }
}

void measureSaving(Bench& bench, const QString& original)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        // Each run saves into a fresh copy, so that none finds the notes of the run before. The
        // old copy is removed first because QFile::copy doesn't overwrite a file.
        const QString copy = (bench.folder() / "saved.pdf").qstring();
        QFile::remove(copy);
        QFile::copy(original, copy);
        NoteDocument notes(copy);
        // With 200 notes and 1,000 pages every fifth page gets one: 0, 5, up to 995. The division
        // is between integers, so more notes than pages would put them all on page 0. Adding them
        // is not part of the time.
        for (int index = 0; index < kNotes; ++index)
            notes.addNote(someNote(index), index * (kPages / kNotes), "Add Note");
        QString error;
        bool saved = false;
        times.push_back(MillisecondsOf([&] { saved = notes.save(&error); }));
        if (!saved) {
            std::fprintf(stderr, "Saving failed: %s\n", qPrintable(error));
            std::exit(EXIT_FAILURE);
        }
    }
    std::sort(times.begin(), times.end());
    bench.report("save 200 new notes into the PDF", kPages, times[times.size() / 2], kSaveMs, "ms");
}

// Counts what each step paints.
class PaintWatch : public QObject {
public:
    // In pixels, added up until drag sets it back to 0 before its next step.
    qint64 area = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The rectangles of a region don't overlap, so a pixel counts once for each paint event.
        // Two paints of the same place within one step count twice.
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += qint64(rect.width()) * rect.height();
        // The viewport still gets the event: it is only looked at on its way.
        return false;
    }
};

struct Steps {
    std::vector<double> times;
    qint64 mostPainted = 0;
};

// Each step: the mouse moves, and the view paints what changed.
Steps drag(PdfView& view, PaintWatch& watch, QPoint from, QPoint to, bool press = true)
{
    Steps steps;
    QWidget* viewport = view.viewport();
    QMouseEvent down(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    if (press)
        QApplication::sendEvent(viewport, &down);
    for (int step = 1; step <= kSteps; ++step) {
        // Multiplied before it is divided, so the small moves keep their fraction until the
        // rounding and the last step lands exactly on the end point, where the button is then
        // released.
        const QPoint at = from + (to - from) * step / kSteps;
        watch.area = 0;
        steps.times.push_back(MillisecondsOf([&] {
            // A move is caused by no button, but the left one is given as held, which makes it a
            // drag.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QApplication::processEvents(); // paints what was marked
        }));
        steps.mostPainted = std::max(steps.mostPainted, watch.area);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    // The release, like the press, is outside the times: only the moves between them are steps.
    QApplication::sendEvent(viewport, &up);
    QApplication::processEvents();
    return steps;
}

void report(Bench& bench, const char* name, const Steps& steps, double viewportArea)
{
    std::vector<double> times = steps.times;
    // Sorted for its last element, the longest: one slow step among the sixty is enough to miss
    // the target.
    std::sort(times.begin(), times.end());
    bench.report(std::string(name) + ", the longest step", kPages, times.back(), kStepMs, "ms");
    // A step that painted 45,000 pixels of a viewport of 900,000 is reported as 5.
    bench.report(std::string(name) + ", most painted in a step", kPages,
                 100 * steps.mostPainted / viewportArea, Bench::kNoTarget, "% of view");
}

// The library window's pane.

const QString kOnLastPage = "page 1000:";
constexpr int kRuns = 21;

void createLibrary(const CPath& path, const QString& pdf)
{
    const auto library = CreateSampleLibrary(path, Bench::references());
    CBasePtr<Quillmark::IPdfCollection> files;
    ThrowOnError(GetDatabaseExtension()->GetPdfCollection(*library, files));
    Quillmark::IPdfCollection::Edit edit{""};
    // The link comes back as text in edit, which becomes the reference's attachments field below.
    // Only storing that record ties the PDF to the reference.
    ThrowOnError(
        files->AddLink({pdf.toStdString()}, true, {Quillmark::RenameOptions::Scheme::KeepName}, {}, edit));
    RecordId id;
    // paneFigures looks for the PDF at this same index, and takes index 2 as a reference without
    // one.
    ThrowOnError(library->GetRecordID(1, id));
    QMRecord record;
    LoadXML(id, record);
    record.SetField(Field::FileAttachments, CStyledString(Common::UTF8ToWide(edit.fieldText)));
    std::ignore = StoreXML(*library, id, record, false);
    ThrowOnError(library->Close());
}

double millisecondsOfProgram(const QString& program, const QStringList& arguments)
{
    // The time includes starting the program. A program that can't be started gives a negative
    // result from execute, so it throws here as a failing one does.
    return MedianMillisecondsOf(5, [&] {
        if (QProcess::execute(program, arguments) != 0)
            throw std::runtime_error(program.toStdString() + " failed.");
    });
}

// The longest that the event loop waits between two passes, until the step says it is done.
double longestStall(const std::function<bool()>& step)
{
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    // A gap runs from the end of one pass through the events to the end of the next, so it holds
    // both what the step did and what the events did. The call that returns true ends the loop
    // before its gap is taken: a step should do its work in the calls that return false.
    while (!step()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    }
    return longest;
}

void paneFigures(Bench& bench, ILibraryWindow& library, const QString& pdf)
{
    auto& pane = *library.window()->findChild<PdfPaneView*>();
    PdfView& view = pane.pdfView();
    RecordId other, withPdf;
    ThrowOnError(library.getUserDatabase()->GetRecordID(2, other));
    ThrowOnError(library.getUserDatabase()->GetRecordID(1, withPdf));
    const auto select = [&](const RecordId& id) {
        library.selectRecords(*GetDatabaseService()->CreateRecordList(std::span(&id, 1)));
    };
    // Starts from a reference without the PDF, with the pane already open, so that the first
    // figure holds neither the opening of the pane nor a document that is there beforehand.
    select(other);
    library.revealPane(Pane::Pdf);
    QApplication::processEvents();

    const double pdftoppm = millisecondsOfProgram(
        "pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", pdf, (bench.folder() / "first").qstring()});
    // Taken before the PDF is first selected: the last row subtracts it.
    const double withoutPdf = ResidentMegabytes();
    QElapsedTimer shown;
    shown.start();
    select(withPdf);
    // Just after the selection there may be no document yet, so that is asked before whether its
    // page is rendered.
    while (!view.document() || !view.isRendered())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // Paints at once rather than when events are next served, so the painting falls within the
    // time.
    view.viewport()->repaint();
    const double firstPage = double(shown.nsecsElapsed()) / 1e6;
    bench.report("select a reference with the PDF: first page painted", kPages, firstPage, 150, "ms");
    bench.report("... that against pdftoppm -r 96 of the first page", kPages, firstPage / pdftoppm, 1.5,
                 "times");

    bench.timeMedian("repaint a page already rendered", kPages, kStepMs, kRuns,
                     [&] { view.viewport()->repaint(); });

    int page = 0;
    const double paging = longestStall([&] {
        // The page counts from 0 and the first is already shown, so 999 calls turn a page and the
        // next one ends the loop. None waits until its page is rendered.
        if (page + 1 >= kPages)
            return true;
        view.goToPage(++page);
        view.viewport()->repaint();
        return false;
    });
    bench.report("page through 1,000 pages at full speed, the longest stall", kPages, paging, 50, "ms");
    // The pages were turned without waiting for them, so the last one's rendering is let finish
    // before the memory is read.
    while (!view.isRendered())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    bench.report("memory, paged through", kPages, ResidentMegabytes(), 300, "MB");

    // From the first page of the document opened anew, so that the text of every page is extracted.
    select(other);
    QApplication::processEvents();
    select(withPdf);
    QApplication::processEvents();
    const double pdftotext =
        millisecondsOfProgram("pdftotext", {pdf, (bench.folder() / "text.txt").qstring()});
    // The find field is known only by being the last line edit in the toolbar: another one after
    // it would get the phrase instead.
    QLineEdit* find = pane.toolbar().findChildren<QLineEdit*>().back();
    // The colon matters: each line of text reads "of page N:", so the phrase is on the last page
    // alone and the search has to go through the 999 before it.
    find->setText(kOnLastPage);
    QElapsedTimer searched;
    searched.start();
    QTest::keyClick(find, Qt::Key_Return);
    // The phrase counts as found once it is selected, which relies on the newly opened document
    // having no selection before.
    const double stall = longestStall([&] { return !view.selection().isEmpty(); });
    const double findTime = double(searched.nsecsElapsed()) / 1e6;
    bench.report("find a phrase on the last page", kPages, findTime, Bench::kNoTarget, "ms");
    bench.report("... that against pdftotext of the file", kPages, findTime / pdftotext, 1.5, "times");
    bench.report("... the longest that the window waits meanwhile", kPages, stall, 50, "ms");
    bench.report("memory, with the text of every page read", kPages, ResidentMegabytes(), 300, "MB");

    // What the document took goes with it.
    select(other);
    QApplication::processEvents();
    // Work still running on the pool could hold on to the document, so it ends before the memory
    // is read.
    QThreadPool::globalInstance()->waitForDone();
    bench.report("memory that the PDF keeps once another reference is selected", kPages,
                 ResidentMegabytes() - withoutPdf, 50, "MB");
}

int measurePane(Bench& bench, int argc, char** argv)
{
    const QApplication application(argc, argv);
    SetUpLook();
    // An alert would wait for nobody.
    const ScopedAlertPresenter declined([](const Alert& alert) {
        // Declared before the delegate, so that it answers alerts during the launch and is still
        // there while the delegate is destroyed.
        std::fprintf(stderr, "%ls\n", alert.text.c_str());
        return AlertAnswer{.button = DecliningButton(alert), .unattended = true};
    });
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({argv[1]}))
        return EXIT_FAILURE;
    ILibraryWindow& library = *QMDocumentController::shared().frontDocument();
    library.window()->resize(1280, 800);
    library.window()->activateWindow(); // As a window manager would.
    if (!QTest::qWaitForWindowActive(library.window())) {
        std::fprintf(stderr, "The library window never became active.\n");
        return EXIT_FAILURE;
    }
    QApplication::processEvents();
    paneFigures(bench, library, argv[2]);
    return bench.exitCode();
}
} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    // The process that this one starts at its end, with the library and the PDF as its two
    // arguments.
    if (argc == 3)
        return measurePane(bench, argc, argv);
    const QApplication application(argc, argv);
    NoteSettings::registerDefaults();
    const QString path = (bench.folder() / "long.pdf").qstring();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(longPdf(kPages)) < 0)
        return EXIT_FAILURE;
    // Closed before it is copied and opened by path below, as some of the bytes may still be in
    // the file's buffer.
    file.close();

    measureSaving(bench, path);

    auto document = PdfDocument::open(path);
    auto notes = std::make_shared<NoteDocument>(path);
    PdfView view;
    view.resize(900, 1000);
    view.show();
    view.setDocument(document);
    // The page is drawn without its annotations, since the layer gets the notes of the same file
    // from a document of its own.
    document->setRendersAnnotations(false);
    NoteLayer layer(view);
    layer.setNotes(notes);
    // Limits the wait for the first rendering, so that the benchmark can't hang here.
    const QDeadlineTimer rendered(10'000);
    while (!view.isRendered() && !rendered.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    PaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    const double viewportArea = double(view.viewport()->width()) * view.viewport()->height();
    // Page coordinates of the first page, mapped as the view stands at the moment of the call.
    const auto at = [&](QPointF point) { return view.pageToViewport(0).map(point).toPoint(); };

    layer.chooseTool(NoteKind::Square);
    report(bench, "draw a square", drag(view, watch, at({200, 600}), at({320, 520})), viewportArea);
    const QRectF drawn = notes->notes(0).back()->bounds();
    // Takes the corner where the drawing ended, about (320, 520), and pulls it to (400, 460): the
    // square grows from about 120 by 80 to 200 by 140.
    report(bench, "resize it",
           drag(view, watch, at({drawn.right(), drawn.top()}), at({drawn.right() + 80, drawn.top() - 60})),
           viewportArea);
    // The bounds are read again because the resizing changed them: the middle is now near (300,
    // 530), so the note moves some 230 points along y.
    report(bench, "move it", drag(view, watch, at(notes->notes(0).back()->bounds().center()), at({300, 300})),
           viewportArea);

    // In a second process, so that neither the launch nor its memory owes anything to the making.
    const CPath library = bench.folder() / "Large.qmk";
    bench.time("make the library", Bench::references(), Bench::kNoTarget,
               [&] { createLibrary(library, path); });
    const int pane = QProcess::execute(QCoreApplication::applicationFilePath(), {library.qstring(), path});
    return std::max(bench.exitCode(), pane);
}
