#include "widgets/printing/CustomPrintingView.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/strings/LocalString.h"
#include "widgets/printing/PdfPages.h"
#include "widgets/printing/WordLayout.h"
#include "widgets/styledtext/DocumentStream.h"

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

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kDefaultMarginPoints = 72;
// From the paper's edge to the middle of a header or footer.
constexpr double kBorderTextInches = 0.5;
constexpr int kCharactersPerBatch = 20'000;
// The most threads that lay out a text printed into a file of our own, which leave one processor to the
// thread that writes it.
constexpr int kLayoutThreads = 6;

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

// Tells after each piece of text that it has written.
class WatchedStream : public DocumentStream {
public:
    WatchedStream(QTextDocument& document, std::function<void(DocumentStream&)> written)
        : DocumentStream(document), m_written(std::move(written))
    {
    }

    void Write(std::wstring_view text) override
    {
        DocumentStream::Write(text);
        if (!text.empty())
            m_written(*this);
    }

private:
    std::function<void(DocumentStream&)> m_written;
};

// What is written for a batch of paragraphs, kept to be written into a document by the thread that lays it
// out, which spares the thread that writes it the document's work.
class Recording {
public:
    // Into an empty document.
    void writeInto(QTextDocument& document) const
    {
        DocumentStream stream(document);
        if (beginsPage)
            stream.beginPage();
        for (const Step& step : m_steps)
            switch (step.kind) {
            case Step::Font: stream.SetFont(m_fonts[step.index]); break;
            case Step::Paragraph: stream.SetParagraph(m_paragraphs[step.index]); break;
            case Step::Text: stream.Write(std::wstring_view(m_text).substr(step.index, step.length)); break;
            }
    }

    void setFont(const PrintStream::Font& font)
    {
        m_steps.push_back({Step::Font, m_fonts.size(), 0});
        m_fonts.push_back(font);
    }

    void setParagraph(const PrintStream::Paragraph& paragraph)
    {
        m_steps.push_back({Step::Paragraph, m_paragraphs.size(), 0});
        m_paragraphs.push_back(paragraph);
    }

    void write(std::wstring_view text)
    {
        m_steps.push_back({Step::Text, m_text.size(), text.size()});
        m_text += text;
    }

    // The characters written, each break one.
    std::size_t size() const { return m_text.size(); }

    bool beginsPage = false; // After a page break that ended the batch before.

private:
    struct Step {
        enum { Font, Paragraph, Text } kind;
        std::size_t index, length; // In its list, or in the text.
    };
    std::vector<Step> m_steps;
    std::vector<PrintStream::Font> m_fonts;
    std::vector<PrintStream::Paragraph> m_paragraphs;
    std::wstring m_text;
};

// Records what is written a batch at a time, and tells after each piece of text.
class RecordingStream : public PrintStream::IStream {
public:
    explicit RecordingStream(std::function<void()> written) : m_written(std::move(written)) {}

    void Open(const PrintStream::PageLayout&) override {}
    void Close() override {}

    void SetFont(const PrintStream::Font& font) override
    {
        m_font = font;
        m_recording->setFont(font);
    }

    void SetParagraph(const PrintStream::Paragraph& paragraph) override
    {
        m_paragraph = paragraph;
        m_recording->setParagraph(paragraph);
    }

    void Write(std::wstring_view text) override
    {
        if (text.empty())
            return;
        m_recording->write(text);
        m_break = text.back() == L'\f' ? Break::Page : text.back() == L'\r' ? Break::Paragraph : Break::None;
        m_written();
    }

    // As the recording's document counts them, where a break at its end is yet to begin a paragraph.
    std::size_t characterCount() const { return m_recording->size() + (m_break == Break::None ? 1 : 0); }

    // Where the last paragraph written has ended, takes what was recorded and goes on in a recording that
    // begins as the stream stands; null where a paragraph is still being written.
    std::unique_ptr<Recording> take()
    {
        if (m_break == Break::None)
            return nullptr;
        auto taken = std::exchange(m_recording, std::make_unique<Recording>());
        m_recording->beginsPage = std::exchange(m_break, Break::None) == Break::Page;
        if (m_font)
            m_recording->setFont(*m_font);
        if (m_paragraph)
            m_recording->setParagraph(*m_paragraph);
        return taken;
    }

    std::unique_ptr<Recording> takeAll() { return std::exchange(m_recording, nullptr); }

private:
    enum class Break { None, Paragraph, Page };

    std::function<void()> m_written;
    std::unique_ptr<Recording> m_recording = std::make_unique<Recording>();
    std::optional<PrintStream::Font> m_font;
    std::optional<PrintStream::Paragraph> m_paragraph;
    Break m_break = Break::None; // That the last text written ended in.
};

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
          m_ranges(std::move(ranges)),
          m_font(view.m_document.defaultFont())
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
    const QFont m_font; // Of the headers and footers, which may be drawn on other threads.
    std::array<std::optional<std::string>, 6> m_drawnPlaces; // Each header's and footer's, into a file.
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

    for (std::size_t index = 0; index < std::size(places); ++index) {
        const auto& place = places[index];
        QString text = place.text;
        if (text.isEmpty())
            continue;
        const QLatin1String token(PrintViewPageNumberToken);
        const bool numbered = text.contains(token);
        if (numbered)
            text.replace(text.indexOf(token), token.size(),
                         QString::number(std::max(m_view.pageStart, 1) + m_number - 1));
        // Into a file of our own, a text without the page's number is drawn once, for every page.
        std::optional<std::string>& drawn = m_drawnPlaces[index];
        if (m_pdf && drawn) {
            m_pdf->place(*drawn, {});
            continue;
        }
        QTextDocument line(text);
        line.setDefaultFont(m_font);
        line.setUseDesignMetrics(true);
        line.setDocumentMargin(0);
        const QSizeF size = line.size();
        const double free = body().width() - size.width();
        const QPointF origin(m_margins.left() + free * place.alignment, place.middle - size.height() / 2);
        if (m_pdf && !numbered) {
            PdfPages::Drawing drawing;
            for (QTextBlock block = line.begin(); block != line.end(); block = block.next()) {
                const QTextLayout& layout = *block.layout();
                for (int number = 0; number < layout.lineCount(); ++number)
                    m_pdf->drawLine(layout.lineAt(number), block, origin + layout.position(), drawing);
            }
            m_pdf->place(drawing.content, {});
            m_pdf->keepDrawn(drawing);
            drawn = std::move(drawing.content);
            continue;
        }
        for (QTextBlock block = line.begin(); block != line.end(); block = block.next()) {
            const QTextLayout& layout = *block.layout();
            for (int number = 0; number < layout.lineCount(); ++number)
                draw(layout.lineAt(number), block, origin + layout.position());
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
    return printAsSetUp(printer, parent);
}

bool CustomPrintingView::printAsSetUp(QPrinter& printer, QWidget* parent) const
{
    const auto failed = [&](const std::wstring& why) {
        PresentError(why, parent);
        return false;
    };
    const std::wstring couldNot = wLocalString("“%1” could not be printed.", printer.docName());
    if (printer.outputFileName().isEmpty())
        return print(printer) || failed(couldNot);
    CFileReplacement file{CPath(printer.outputFileName())};
    if (!file.ok())
        return failed(file.refusal().empty() ? couldNot : file.refusal());
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printToPdf(file, printer.pageLayout(), printer.docName(), printer.pageRanges()) ||
               failed(couldNot);
    printer.setOutputFileName(file.path().qstring());
    return (print(printer) && file.commit()) || failed(couldNot);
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
    return printToPdf(replacement, layout, title, ranges);
}

bool CustomPrintingView::printToPdf(CFileReplacement& replacement, const QPageLayout& layout,
                                    const QString& title, const QPageRanges& ranges) const
{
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
    WatchedStream stream(m_document, [&](DocumentStream&) {
        if (m_document.lastBlock().position() < kCharactersPerBatch)
            return;
        const QTextBlock last = m_document.lastBlock();
        printUpTo(last);
        pageTop -= last.layout()->position().y();
        QTextCursor printed(&m_document);
        printed.setPosition(last.position(), QTextCursor::KeepAnchor);
        printed.removeSelectedText();
    });
    writeText(stream);
    printUpTo(m_document.end());
}

// As printWhileWriting, into a file of our own. The text is recorded a batch of paragraphs at a time, and
// threads of their own write each batch into a document of its own, lay it out and draw it, a few at a time
// while the next are written: a word at a time where they can, each word shaped once for all the batches;
// each batch is then placed on the pages where the one before it has left them, by the thread that finds it
// next in turn.
void CustomPrintingView::printWhileWritingOnThreads(Pages& pages, PdfPages& pdf) const
{
    using Line = WordLayout::Line;
    struct Batch {
        std::vector<Line> lines;
        double next = 0; // Where the batch after it begins.
        PdfPages::Drawing drawing;
    };
    const double width = pages.body().width();
    // By Qt's layout of the document, for what the words' own doesn't lay out.
    const auto layOutAll = [&pdf](QTextDocument& document, bool isLast, Batch& batch) {
        document.setLayoutEnabled(true);
        // The glyph runs asked for below are kept from the layout rather than shaped again.
        for (QTextBlock block = document.begin(); block != document.end(); block = block.next())
            block.layout()->setCacheEnabled(true);
        document.documentLayout()->blockBoundingRect(document.lastBlock()); // Lays out all of it.
        const QTextBlock end = isLast ? document.end() : document.lastBlock();
        for (QTextBlock block = document.begin(); block != end; block = block.next()) {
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
            batch.next = document.lastBlock().layout()->position().y();
    };
    // The words, kept from one batch to the next.
    WordLayout words(pdf);
    const QFont defaultFont = m_document.defaultFont();
    const auto layOut = [&, width](const Recording& recording, bool isLast) {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setDefaultFont(defaultFont);
        document.setLayoutEnabled(false);
        recording.writeInto(document);
        document.setUseDesignMetrics(true);
        document.setDocumentMargin(0);
        document.setTextWidth(width);
        if (!isLast) { // An empty paragraph, to find where the next batch begins.
            QTextCursor end(&document);
            end.movePosition(QTextCursor::End);
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        Batch batch;
        if (const auto next = words.layOut(document, width, !isLast, batch.lines, batch.drawing))
            batch.next = *next;
        else
            layOutAll(document, isLast, batch);
        batch.drawing.recent.clear(); // Fonts of this thread.
        return batch;
    };

    double pageTop = 0; // In the batch.
    const auto place = [&](const Batch& batch) {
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

    // The batches sent to the threads, by their number, and those placed.
    struct {
        std::mutex mutex;
        std::condition_variable placed;
        int sent = 0, placedCount = 0;
        std::map<int, Batch> waiting; // Laid out, for those before them to be placed.
        bool isPlacing = false;
        std::exception_ptr failure;
    } turns;
    // The first failure stops the threads, and the writing once it has seen it.
    const auto fail = [&](std::exception_ptr failure) {
        const std::lock_guard lock(turns.mutex);
        if (!turns.failure)
            turns.failure = std::move(failure);
        turns.placed.notify_all();
    };
    const auto hasFailed = [&] {
        const std::lock_guard lock(turns.mutex);
        return turns.failure != nullptr;
    };
    const auto placeInTurn = [&](int number, Batch laidOut) {
        std::unique_lock lock(turns.mutex);
        turns.waiting.emplace(number, std::move(laidOut));
        if (std::exchange(turns.isPlacing, true))
            return; // The thread that places them will come to it.
        for (auto next = turns.waiting.begin();
             !turns.failure && next != turns.waiting.end() && next->first == turns.placedCount;
             next = turns.waiting.begin()) {
            const Batch batch = std::move(next->second);
            turns.waiting.erase(next);
            lock.unlock();
            try {
                place(batch);
            } catch (...) {
                fail(std::current_exception());
            }
            lock.lock();
            ++turns.placedCount;
            turns.placed.notify_all();
        }
        turns.isPlacing = false;
    };
    // Until no more than so many batches are waiting for their threads.
    const auto waitForTurns = [&](int waiting) {
        std::unique_lock lock(turns.mutex);
        turns.placed.wait(lock, [&] { return turns.sent - turns.placedCount <= waiting || turns.failure; });
        if (turns.failure)
            std::rethrow_exception(turns.failure);
    };

    QThreadPool pool; // Waits for what it runs before it goes.
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kLayoutThreads));
    const auto send = [&](std::unique_ptr<Recording> recording, bool isLast) {
        const int number = [&] {
            const std::lock_guard lock(turns.mutex);
            return turns.sent++;
        }();
        pool.start([&, number, isLast, recording = std::shared_ptr<Recording>(std::move(recording))] {
            if (hasFailed())
                return;
            try {
                placeInTurn(number, layOut(*recording, isLast));
            } catch (...) {
                fail(std::current_exception());
            }
        });
        waitForTurns(2 * pool.maxThreadCount());
    };

    bool hasText = false; // In the batch being written.
    RecordingStream stream([&] {
        hasText = true;
        if (stream.characterCount() < kCharactersPerBatch)
            return;
        if (auto recording = stream.take()) {
            send(std::move(recording), false);
            hasText = false;
        }
    });
    try {
        writeText(stream);
    } catch (...) {
        fail(std::current_exception()); // The threads give up too.
        throw;
    }
    if (hasText || turns.sent == 0)
        send(stream.takeAll(), true);
    waitForTurns(0);
}

void RunPageSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sharedPageLayout());
    if (QPageSetupDialog(&printer, parent).exec() == QDialog::Accepted)
        sharedPageLayout() = printer.pageLayout();
}
