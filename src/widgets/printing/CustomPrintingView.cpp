#include "widgets/printing/CustomPrintingView.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/strings/LocalString.h"
#include "widgets/printing/PdfPages.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <future>
#include <memory>

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kDefaultMarginPoints = 72;
// From the paper's edge to the middle of a header or footer.
constexpr double kBorderTextInches = 0.5;
constexpr int kCharactersPerBatch = 20'000;
// That lay out a text printed into a file of our own.
constexpr int kLayoutThreads = 4;

// Text documents measure in the screen's pixels, whatever they are drawn on.
double documentDpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

QPageLayout& sharedPageLayout()
{
    static QPageLayout layout(QPrinter().pageLayout().pageSize(), QPageLayout::Portrait,
                              QMarginsF() + kDefaultMarginPoints);
    return layout;
}

// Black, whatever the palette on screen.
void draw(QPainter& painter, const QTextDocument& document, const QRectF& part, const QPointF& position)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = part;
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    painter.translate(position - part.topLeft());
    painter.setClipRect(part);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

bool printToPrinterOrFile(const CustomPrintingView& view, QPrinter& printer)
{
    if (printer.outputFileName().isEmpty())
        return view.print(printer);
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return view.printToPdf(CPath(printer.outputFileName()), printer.pageLayout(), printer.docName(),
                               printer.pageRanges());
    CFileReplacement file{CPath(printer.outputFileName())};
    if (!file.ok())
        return false;
    printer.setOutputFileName(file.path().qstring());
    return view.print(printer) && file.commit();
}

} // namespace

// The pages of one job, turned one by one, on a device or into a PDF file of our own. The device is opened at
// the first page that is wanted.
class CustomPrintingView::Pages {
public:
    Pages(const CustomPrintingView& view, QPagedPaintDevice& device)
        : Pages(view, device.pageLayout(), device.pageRanges())
    {
        m_device = &device;
    }

    Pages(const CustomPrintingView& view, PdfPages& pdf, const QPageLayout& layout, const QPageRanges& ranges)
        : Pages(view, layout, ranges)
    {
        m_pdf = &pdf;
    }

    QSizeF body() const { return m_paper.shrunkBy(m_margins); }
    QPointF bodyOrigin() const { return {m_margins.left(), m_margins.top()}; }
    int number() const { return m_number; }
    // Null when the page is not to be printed, or is printed into a file of our own.
    QPainter* painter() { return m_isWanted && !m_failed && m_device ? &m_painter : nullptr; }

    // Where the page is printed at all: the line's top left corner is at the position on the paper.
    void draw(const QTextLine& line, const QTextBlock& block, QPointF position)
    {
        if (QPainter* painter = this->painter())
            line.draw(painter, position);
        else if (m_isWanted && m_pdf)
            m_pdf->drawLine(line, block, position);
    }

    PdfPages* pdf() { return m_pdf; }

    // A line drawn elsewhere, moved by the offset.
    void place(std::string_view content, QPointF offset)
    {
        if (m_isWanted && m_pdf)
            m_pdf->place(content, offset);
    }

    void turn()
    {
        drawPageBorder();
        ++m_number;
        m_isWanted = m_ranges.isEmpty() || m_ranges.contains(m_number);
        if (m_isWanted && m_pdf)
            m_pdf->newPage(), m_printed = true;
        if (painter())
            m_failed = !(m_painter.isActive() ? m_device->newPage() : open());
    }

    // False also when the page ranges have left nothing to print.
    bool finish()
    {
        drawPageBorder();
        if (m_pdf)
            return m_printed;
        return m_painter.isActive() && m_painter.end() && !m_failed;
    }

private:
    Pages(const CustomPrintingView& view, const QPageLayout& layout, QPageRanges ranges)
        : m_view(view),
          m_paper(layout.fullRect(QPageLayout::Point).size() * documentDpi() / kPointsPerInch),
          m_margins(layout.margins(QPageLayout::Point) * documentDpi() / kPointsPerInch),
          m_ranges(std::move(ranges))
    {
    }

    bool open()
    {
        if (!m_painter.begin(m_device))
            return false;
        m_painter.scale(m_device->logicalDpiX() / documentDpi(), m_device->logicalDpiY() / documentDpi());
        m_painter.translate(-bodyOrigin()); // The device begins inside the margins.
        return true;
    }

    void drawPageBorder();

    const CustomPrintingView& m_view;
    QPagedPaintDevice* m_device = nullptr;
    PdfPages* m_pdf = nullptr;
    const QSizeF m_paper;
    const QMarginsF m_margins;
    const QPageRanges m_ranges;
    QPainter m_painter;
    int m_number = 0;
    bool m_isWanted = false, m_failed = false, m_printed = false;
};

void CustomPrintingView::Pages::drawPageBorder()
{
    if (!m_isWanted || m_failed || (m_number == 1 && m_view.suppressFirst))
        return;
    const double top = kBorderTextInches * documentDpi();
    const double bottom = m_paper.height() - top;
    const struct {
        const QString& text;
        double alignment; // The share of the free width that lies to its left.
        double middle;
    } places[] = {{m_view.leftHeader, 0, top},        {m_view.centerHeader, 0.5, top},
                  {m_view.rightHeader, 1, top},       {m_view.leftFooter, 0, bottom},
                  {m_view.centerFooter, 0.5, bottom}, {m_view.rightFooter, 1, bottom}};

    for (const auto& place : places) {
        QString text = place.text;
        if (text.isEmpty())
            continue;
        if (const QLatin1String token(PrintViewPageNumberToken); text.contains(token))
            text.replace(text.indexOf(token), token.size(),
                         QString::number(std::max(m_view.pageStart, 1) + m_number - 1));
        QTextDocument line(text);
        line.setDefaultFont(m_view.m_document.defaultFont());
        line.setUseDesignMetrics(true);
        line.setDocumentMargin(0);
        const QSizeF size = line.size();
        const double free = body().width() - size.width();
        const QPointF origin(m_margins.left() + free * place.alignment, place.middle - size.height() / 2);
        for (QTextBlock block = line.begin(); block != line.end(); block = block.next()) {
            const QTextLayout& layout = *block.layout();
            for (int index = 0; index < layout.lineCount(); ++index)
                draw(layout.lineAt(index), block, origin + layout.position());
        }
    }
}

bool CustomPrintingView::runPrintOperation(const QString& jobTitle, QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sharedPageLayout());
    printer.setDocName(jobTitle);
    if (QPrintDialog(&printer, parent).exec() != QDialog::Accepted)
        return false;
    const bool printed = printToPrinterOrFile(*this, printer);
    if (!printed)
        PresentError(wLocalString("“%1” could not be printed.", jobTitle), parent);
    return printed;
}

bool CustomPrintingView::print(QPagedPaintDevice& device) const
{
    Pages pages(*this, device);
    if (pages.body().isEmpty())
        return false;
    m_document.setUseDesignMetrics(true);
    m_document.setDocumentMargin(0);
    writeText ? printWhileWriting(pages) : printDocument(pages);
    return pages.finish();
}

bool CustomPrintingView::printToPdf(const CPath& file, const QPageLayout& layout, const QString& title,
                                    const QPageRanges& ranges) const
{
    CFileReplacement replacement(file);
    if (!replacement.ok())
        return false;
    if (!writeText) {
        QPdfWriter pdf(replacement.path().qstring());
        pdf.setPageLayout(layout);
        pdf.setPageRanges(ranges);
        pdf.setTitle(title);
        return print(pdf) && replacement.commit();
    }
    PdfPages pdf(replacement, layout, documentDpi(), title);
    Pages pages(*this, pdf, layout, ranges);
    if (pages.body().isEmpty())
        return false;
    m_document.setUseDesignMetrics(true);
    m_document.setDocumentMargin(0);
    printWhileWritingOnThreads(pages, pdf);
    return pages.finish() && pdf.finish() && replacement.commit();
}

void CustomPrintingView::printDocument(Pages& pages) const
{
    m_document.setPageSize(pages.body());
    for (int page = 0, count = m_document.pageCount(); page < count; ++page) {
        pages.turn();
        if (QPainter* painter = pages.painter())
            draw(*painter, m_document, QRectF(QPointF(0, page * pages.body().height()), pages.body()),
                 pages.bodyOrigin());
    }
}

// The document is one endless page here, and its lines are dealt out to the real ones.
void CustomPrintingView::printWhileWriting(Pages& pages) const
{
    double pageTop = 0; // In the document.
    const auto printUpTo = [&](const QTextBlock& end) {
        m_document.setLayoutEnabled(true);
        m_document.documentLayout()->blockBoundingRect(m_document.lastBlock()); // Lays out all of it.
        for (QTextBlock block = m_document.begin(); block != end; block = block.next()) {
            const QTextLayout& layout = *block.layout();
            const bool beginsPage =
                block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            for (int index = 0; index < layout.lineCount(); ++index) {
                const QTextLine line = layout.lineAt(index);
                const double top = layout.position().y() + line.y();
                if (pages.number() == 0 || (beginsPage && index == 0) ||
                    top + line.height() > pageTop + pages.body().height()) {
                    pages.turn();
                    pageTop = top;
                }
                pages.draw(line, block, pages.bodyOrigin() + layout.position() - QPointF(0, pageTop));
            }
        }
        m_document.setLayoutEnabled(false);
    };

    m_document.setLayoutEnabled(false);
    m_document.setTextWidth(pages.body().width());
    writeText([&] {
        if (m_document.lastBlock().position() < kCharactersPerBatch)
            return;
        const QTextBlock last = m_document.lastBlock();
        printUpTo(last);
        pageTop -= last.layout()->position().y();
        QTextCursor printed(&m_document);
        printed.setPosition(last.position(), QTextCursor::KeepAnchor);
        printed.removeSelectedText();
    });
    printUpTo(m_document.end());
}

// As printWhileWriting, into a file of our own: each batch is laid out and drawn on threads of their own, a
// few at a time while the next are written, and dealt out to the pages in turn.
void CustomPrintingView::printWhileWritingOnThreads(Pages& pages, PdfPages& pdf) const
{
    struct Line {
        double top, height;
        bool beginsPage;
        std::string content; // Drawn where the batch places it.
    };
    struct Batch {
        std::vector<Line> lines;
        double next = 0; // Where the batch after it begins.
        PdfPages::Drawing drawing;
    };
    const double width = pages.body().width();
    const auto layOut = [&pdf, width](QTextDocument* document, bool isLast) {
        const std::unique_ptr<QTextDocument> owned(document);
        document->moveToThread(QThread::currentThread());
        document->setUseDesignMetrics(true);
        document->setDocumentMargin(0);
        document->setTextWidth(width);
        document->documentLayout()->blockBoundingRect(document->lastBlock()); // Lays out all of it.
        Batch batch;
        // The last block may go on, and is written again at the head of the next batch.
        const QTextBlock end = isLast ? document->end() : document->lastBlock();
        for (QTextBlock block = document->begin(); block != end; block = block.next()) {
            const QTextLayout& layout = *block.layout();
            const bool beginsPage =
                block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            for (int index = 0; index < layout.lineCount(); ++index) {
                const QTextLine line = layout.lineAt(index);
                pdf.drawLine(line, block, layout.position(), batch.drawing);
                batch.lines.push_back({layout.position().y() + line.y(), line.height(),
                                       beginsPage && index == 0, std::move(batch.drawing.content)});
                batch.drawing.content.clear();
            }
        }
        if (!isLast)
            batch.next = document->lastBlock().layout()->position().y();
        batch.drawing.recent.clear(); // Fonts of this thread.
        return batch;
    };

    double pageTop = 0; // In the batch.
    const auto place = [&](Batch batch) {
        for (const Line& line : batch.lines) {
            if (pages.number() == 0 || line.beginsPage ||
                line.top + line.height > pageTop + pages.body().height()) {
                pages.turn();
                pageTop = line.top;
            }
            pages.place(line.content, pages.bodyOrigin() - QPointF(0, pageTop));
        }
        pdf.keepDrawn(batch.drawing);
        pageTop -= batch.next;
    };

    QThreadPool pool; // Waits for what it runs before it goes.
    pool.setMaxThreadCount(std::min(QThread::idealThreadCount(), kLayoutThreads));
    std::deque<std::future<Batch>> pending;
    const auto send = [&](bool isLast) {
        QTextDocument* copy = m_document.clone();
        copy->moveToThread(nullptr); // For the thread that lays it out to take.
        auto promise = std::make_shared<std::promise<Batch>>();
        pending.push_back(promise->get_future());
        pool.start([promise, layOut, copy, isLast] {
            try {
                promise->set_value(layOut(copy, isLast));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        while (pending.size() > (isLast ? 0U : 2U * pool.maxThreadCount())) {
            place(pending.front().get());
            pending.pop_front();
        }
    };

    m_document.setLayoutEnabled(false);
    writeText([&] {
        if (m_document.lastBlock().position() < kCharactersPerBatch)
            return;
        send(false);
        QTextCursor printed(&m_document);
        printed.setPosition(m_document.lastBlock().position(), QTextCursor::KeepAnchor);
        printed.removeSelectedText();
    });
    send(true);
}

void RunPageSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sharedPageLayout());
    if (QPageSetupDialog(&printer, parent).exec() == QDialog::Accepted)
        sharedPageLayout() = printer.pageLayout();
}
