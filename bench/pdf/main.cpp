// The notes of a PDF of 1,000 pages, which the benchmark makes: saving many of them into the file, and the
// steps of drawing, moving and resizing one in the view, each of which repaints only the note.

#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "support/Bench.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>

namespace {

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
    const auto add = [&](const QByteArray& object) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
        return QByteArray::number(offsets.size()) + " 0 R";
    };
    add("<</Type/Catalog/Pages 2 0 R>>");
    offsets.push_back(0); // the page tree, written last
    const QByteArray font = add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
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
    offsets[1] = pdf.size();
    pdf += "2 0 obj\n<</Type/Pages/Count " + QByteArray::number(pages) + "/Kids[" + kids + "]>>\nendobj\n";
    const qint64 xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size " + QByteArray::number(offsets.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

std::shared_ptr<PdfNote> someNote(int index)
{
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
        return PdfNote::fromLines(NoteKind::Highlight, {{{60, 748 - index % 40 * 12.0, 300, 12}, "line"}}, 0);
    }
}

void measureSaving(Bench& bench, const QString& original)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const QString copy = (bench.folder() / "saved.pdf").qstring();
        QFile::remove(copy);
        QFile::copy(original, copy);
        NoteDocument notes(copy);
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
    qint64 area = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += qint64(rect.width()) * rect.height();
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
        const QPoint at = from + (to - from) * step / kSteps;
        watch.area = 0;
        steps.times.push_back(MillisecondsOf([&] {
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QApplication::processEvents(); // paints what was marked
        }));
        steps.mostPainted = std::max(steps.mostPainted, watch.area);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(viewport, &up);
    QApplication::processEvents();
    return steps;
}

void report(Bench& bench, const char* name, const Steps& steps, double viewportArea)
{
    std::vector<double> times = steps.times;
    std::sort(times.begin(), times.end());
    bench.report(std::string(name) + ", the longest step", kPages, times.back(), kStepMs, "ms");
    bench.report(std::string(name) + ", most painted in a step", kPages,
                 100 * steps.mostPainted / viewportArea, Bench::kNoTarget, "% of view");
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    NoteSettings::registerDefaults();
    const QString path = (bench.folder() / "long.pdf").qstring();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(longPdf(kPages)) < 0)
        return EXIT_FAILURE;
    file.close();

    measureSaving(bench, path);

    auto document = PdfDocument::open(path);
    auto notes = std::make_shared<NoteDocument>(path);
    PdfView view;
    view.resize(900, 1000);
    view.show();
    view.setDocument(document);
    document->setRendersAnnotations(false);
    NoteLayer layer(view);
    layer.setNotes(notes);
    const QDeadlineTimer rendered(10'000);
    while (!view.isRendered() && !rendered.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    PaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    const double viewportArea = double(view.viewport()->width()) * view.viewport()->height();
    const auto at = [&](QPointF point) { return view.pageToViewport(0).map(point).toPoint(); };

    layer.chooseTool(NoteKind::Square);
    report(bench, "draw a square", drag(view, watch, at({200, 600}), at({320, 520})), viewportArea);
    const QRectF drawn = notes->notes(0).back()->bounds();
    report(bench, "resize it",
           drag(view, watch, at({drawn.right(), drawn.top()}), at({drawn.right() + 80, drawn.top() - 60})),
           viewportArea);
    report(bench, "move it", drag(view, watch, at(notes->notes(0).back()->bounds().center()), at({300, 300})),
           viewportArea);
    return bench.exitCode();
}
