#pragma once

#include <QPageLayout>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QTextCharFormat>
#include <QThreadPool>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QGlyphRun;
class QTextBlock;
class QTextLine;

namespace Orvane::CP {
class CFileReplacement;
}

// A PDF file written a page at a time: a page goes to the file when the next begins, so that a text of any
// length costs the memory of one page and of the glyphs it has used. Each run of glyphs is one text
// operation, in the font it was laid out in, embedded with the glyphs used and their characters, so that the
// text can be searched and copied.
class PdfPages {
public:
    // Positions are in units of the given number per inch, from the paper's top left corner.
    PdfPages(Orvane::CP::CFileReplacement& file, const QPageLayout& layout, double unitsPerInch,
             const QString& title);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    struct Font;
    // What a thread has drawn, for the thread that writes the pages to put on them.
    struct Drawing {
        std::string content;
        std::vector<std::pair<QRawFont, Font*>> recent;
        std::map<Font*, std::vector<bool>> used; // The glyphs drawn.
    };

    void newPage();
    // Draws a laid-out line of the block as QTextLine::draw does, in black, on the page begun.
    void drawLine(const QTextLine& line, const QTextBlock& block, QPointF position);
    // The same for any thread, which adds it to what it has drawn.
    void drawLine(const QTextLine& line, const QTextBlock& block, QPointF position, Drawing& drawing);
    // The same for the glyph runs of a line that was laid out elsewhere, neither raised nor lowered.
    void drawRuns(const QList<QGlyphRun>& runs, QPointF position, Drawing& drawing);
    // Puts a line drawn on another thread on the page begun, moved by the offset.
    void place(std::string_view content, QPointF offset);
    // Keeps the glyphs that a thread has drawn, for the fonts written at the end.
    void keepDrawn(const Drawing& drawing);
    // Ends the last page and the file. False when something could not be written.
    [[nodiscard]] bool finish();

private:
    void drawRun(const QGlyphRun& run, QTextCharFormat::VerticalAlignment alignment, QPointF position,
                 std::string& decorations, Drawing& drawing);
    // None for a font that has no tables to put into the file.
    Font* fontOf(const QRawFont& font, Drawing& drawing);
    Font& fontNamed(const QRawFont& font);
    void endPage();
    int reserveObject();
    void beginObject(int number);
    void writeStream(int number, const std::string& dictionary, const QByteArray& data);
    static QByteArray pack(const QByteArray& data);
    void writePacked(int number, const std::string& dictionary, const QByteArray& packed);
    // Until no more than so many pages are still being compressed.
    void writePackedPages(std::size_t leaving);
    void write(std::string_view bytes);
    void writeFont(Font& font);

    Orvane::CP::CFileReplacement& m_file;
    const double m_scale;       // Points per unit.
    const double m_paperHeight; // In points.
    const QSizeF m_paperSize;
    const QString m_title;
    long long m_written = 0;
    bool m_failed = false;
    std::vector<long long> m_offsets; // By object number, from 1.
    int m_resources;
    std::vector<int> m_pages;
    QThreadPool m_packers;
    std::deque<std::future<QByteArray>> m_packing; // Of the pages ended, in turn.
    std::string m_content;                         // Of the page begun.
    bool m_pageOpen = false;
    std::mutex m_fontsInUse;
    std::map<QString, std::unique_ptr<Font>> m_fonts;
};
