/*
 * Lays the same paragraphs out twice, with WordLayout and with Qt's own document layout, and
 * requires the two to agree exactly on each line's place, height, page break and drawn content.
 * The order matters: a document is built with its layout switched off, WordLayout goes first, and
 * only then is Qt's layout switched on. WordLayout may decline a document by returning no value,
 * which leaves it to Qt; some tests forbid that, one allows it and one demands it. Both sides draw
 * through the fixture's one PdfPages, and a WordLayout keeps shaped words from one document to the
 * next.
 */
#include "widgets/printing/WordLayout.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/streams/PrintStream.h"
#include "support/TemporaryFolder.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <thread>

namespace {

using PrintStream::Alignment;
using PrintStream::LineSpacing;

// A run of text in one face and size. Runs don't end paragraphs, only a '\r' within the text does,
// so one paragraph may span several runs and one run may hold several paragraphs.
struct Styled {
    const wchar_t* text;
    std::uint16_t face = Face::Plain;
    std::uint16_t size = 0;
};

// A document as the printing writes one: with design metrics, no margin and a paragraph left empty at its
// end.
std::unique_ptr<QTextDocument> documentOf(const PrintStream::Paragraph& paragraph,
                                          const std::vector<Styled>& runs, double width)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // Stays off until laidOutByQt() switches it on, so WordLayout is given a document that Qt
    // hasn't laid out.
    document->setLayoutEnabled(false);
    {
        // The stream is gone at the end of this block, so nothing it writes can come after the
        // empty paragraph added below.
        DocumentStream stream(*document);
        stream.SetParagraph(paragraph);
        for (const Styled& run : runs) {
            stream.SetFont({.face = run.face, .size = run.size});
            stream.Write(run.text);
        }
    }
    document->setUseDesignMetrics(true);
    document->setDocumentMargin(0);
    document->setTextWidth(width);
    // The empty block at the end marks where the text stops: laidOutByQt() halts before it and
    // takes its top as the place where the next paragraph would go.
    QTextCursor end(document.get());
    end.movePosition(QTextCursor::End);
    end.insertBlock(QTextBlockFormat(), QTextCharFormat());
    return document;
}

// As the document's own layout places and draws its lines.
std::vector<WordLayout::Line> laidOutByQt(QTextDocument& document, PdfPages& pdf, double& next)
{
    std::vector<WordLayout::Line> lines;
    document.setLayoutEnabled(true);
    // Qt lays a document out only as far as it is asked to. Asking for the last block's rectangle
    // makes it lay out all the blocks before it; the rectangle itself isn't needed.
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    // One drawing serves all the lines. Only its content is taken out after each line; whatever
    // else it holds carries over to the next.
    PdfPages::Drawing drawing;
    for (QTextBlock block = document.begin(); block != document.lastBlock(); block = block.next()) {
        const QTextLayout& layout = *block.layout();
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            pdf.drawLine(line, block, layout.position(), drawing);
            // A line's top is counted from the document's top, so a line at 15 in a block at 40
            // gets 55. Only a block's first line can begin a page.
            lines.push_back(
                {layout.position().y() + line.y(), line.height(),
                 index == 0 && (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore),
                 std::move(drawing.content)});
            // A string that has been moved from may hold anything, so it is cleared before the
            // next line is drawn into it.
            drawing.content.clear();
        }
    }
    next = document.lastBlock().layout()->position().y();
    return lines;
}

class WordLayoutTest : public testing::Test {
protected:
    // Where it may leave the paragraph to the document's layout, only what it lays out is compared.
    void expectLaidOutAsByQt(const PrintStream::Paragraph& paragraph, const std::vector<Styled>& runs,
                             double width, bool mustLayOut = true)
    {
        // Each call makes a new document, but m_words and m_pdf live as long as the test, so later
        // calls meet words that earlier ones left.
        const auto document = documentOf(paragraph, runs, width);
        std::vector<WordLayout::Line> lines;
        PdfPages::Drawing drawing;
        const auto next = m_words.layOut(*document, width, true, lines, drawing);
        // Declining is a valid answer only where the caller allows it. Nothing is compared then,
        // so such a case passes without showing that WordLayout handles the text.
        if (!next && !mustLayOut) {
            double ignored = 0;
            (void)laidOutByQt(*document, m_pdf, ignored); // Which draws what is left to it.
            return;
        }
        // Stops here when there is no value, since it is read below.
        ASSERT_TRUE(next) << "width " << width;
        double qtNext = 0;
        const auto byQt = laidOutByQt(*document, m_pdf, qtNext);
        // The positions are compared without any tolerance, so WordLayout has to round just as Qt
        // does.
        EXPECT_EQ(*next, qtNext) << "width " << width;
        // The loop uses one index for both vectors, so unequal counts must end the test here.
        ASSERT_EQ(lines.size(), byQt.size()) << "width " << width;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            EXPECT_EQ(lines[index].top, byQt[index].top) << "line " << index << ", width " << width;
            EXPECT_EQ(lines[index].height, byQt[index].height) << "line " << index << ", width " << width;
            EXPECT_EQ(lines[index].beginsPage, byQt[index].beginsPage) << "line " << index;
            // Compared inside EXPECT_TRUE, so that a failure reports the line and width without
            // printing both drawings in full.
            EXPECT_TRUE(lines[index].content == byQt[index].content)
                << "line " << index << ", width " << width;
        }
    }

    // Tells whether WordLayout takes the whole document on at a width of 300.
    bool laysOut(const PrintStream::Paragraph& paragraph, const std::vector<Styled>& runs)
    {
        const auto document = documentOf(paragraph, runs, 300);
        std::vector<WordLayout::Line> lines;
        PdfPages::Drawing drawing;
        const bool laid = m_words.layOut(*document, 300, true, lines, drawing).has_value();
        // Declining must leave no lines behind, even if earlier paragraphs had been laid out by
        // then. Otherwise a caller that turned to Qt's layout would have those lines twice.
        EXPECT_EQ(laid, !lines.empty());
        return laid;
    }

    // Each of these four members is built from the one above it, so their order of declaration
    // must stay. They are destroyed in the reverse order.
    const TemporaryFolder m_folder;
    Orvane::CP::CFileReplacement m_file{m_folder / "pages.pdf"};
    PdfPages m_pdf{m_file, QPageLayout(QPageSize::A4, QPageLayout::Portrait, QMarginsF() + 72), 96, "Pages"};
    WordLayout m_words{m_pdf};
};

// References as a style writes them, and paragraphs of words met before: each word is shaped once, and where
// it comes again its glyphs are drawn where the document's own layout draws them, on the same lines.
TEST_F(WordLayoutTest, PlacesEachGlyphAndLineAsTheDocumentsOwnLayoutDoes)
{
    // Two paragraphs, each ended by the '\r' in its last run. They hold words that come again,
    // such as "raber" and the bold "words", a double and a no-break space, pairs that fonts often
    // kern, such as "AV" and "To", and words whose face changes midway, such as "Half-and-half".
    const std::vector<Styled> reference = {
        {L"Ananmizo, N., S. Erlin, N. Renper, N. Dica, and Q. Ensa. 2019. Casisla celmerpa ulder genhycelcon "
         L"paber ta: celsater veren rilo quilono renpro (aninnona) ka derulenul. "},
        {L"Journal of Interencon", Face::Italic},
        {L" 23(2): 106-131. http://example.org/a/long/path/to/somewhere?page=12&line=3 "},
        {L"Bold words", Face::Bold},
        {L", Ελληνικά βder, Müller, “quoted”, naïve café — fjord waffles…\r"},
        {L"Vepa zolincel zohy sokamer βder genquida graø hyter naerul berenbergra sa tafa tionmaconren "
         L"camerve cari percella cel or. Daren sana genlo mihyprosa pernanala hysaquino ri noconor sasisda "},
        {L"dicon", Face::Italic},
        {L" raber\u00A0renperlinra sana lintion  soenhyper tionprotalo raber cari. "},
        {L"Larger", Face::Plain, 14},
        {L" and 2000-2001, 12/13/14 (x-y-z) A.B.C. “Tout” T.Y. AVAW LT To Yo. "},
        {L"Half", Face::Italic},
        {L"-and-half/words, and (more) "},
        {L"words", Face::Bold},
        {L"/with/slashes.\r"},
    };
    const struct {
        PrintStream::Paragraph paragraph;
        double widths[3];
    } cases[] = {
        {{.leftIndent = 720, .firstLineIndent = -720}, {624, 241.7, 190.5}},
        {{}, {624, 333.3, 150}},
        {{.leftIndent = 300, .rightIndent = 900, .firstLineIndent = 400, .spaceAfter = 2}, {624, 450, 260}},
        {{.lineSpacing = LineSpacing::OneAndAHalf, .spaceAfter = 1}, {624, 301, 180}},
        {{.lineSpacing = LineSpacing::Double}, {500, 222.2, 123}},
    };
    // Five paragraph formats at three widths give 15 layouts of the same text. From the second on,
    // its words have been met before, so words taken from the store are checked as well as newly
    // shaped ones.
    for (const auto& [paragraph, widths] : cases)
        for (const double width : widths)
            expectLaidOutAsByQt(paragraph, reference, width);
}

// Scripts, marks and spaces that a bibliography may hold: what it lays out of them is what the document's
// layout gives.
TEST_F(WordLayoutTest, LaysOutOtherScriptsAndSpacesAsTheDocumentsOwnLayoutDoes)
{
    const std::vector<Styled> cases[] = {
        {{L"Cyrillic: Достоевский, Ф. М. Преступление и наказание. Москва, 1866. "},
         {L"Русский вестник", Face::Italic},
         {L".\r"}},
        {{L"Chinese and Japanese: "
          L"鲁迅。狂人日记。新青年，1918年。夏目漱石『吾輩は猫である』東京、1905年。\r"}},
        {{L"Korean: 한국어 문헌 목록, 서울대학교 출판부, 2001.\r"}},
        {{L"Thai: ภาษาไทยเป็นภาษาที่ไม่มีการเว้นวรรคระหว่างคำ กรุงเทพมหานคร 2550.\r"}},
        {{L"Devanagari: हिन्दी साहित्य का इतिहास, नागरी प्रचारिणी सभा, 1929.\r"}},
        // In a script that few machines have a font of, whose characters are drawn as boxes.
        {{L"Balinese: ᬅᬓ᭄ᬱᬭ ᬩᬮᬶ and Ol Chiki: ᱚᱞ ᱪᱤᱠᱤ.\r"}},
        {{L"Combining: Cafe\u0301, Mu\u0308ller, n\u0303, and precomposed Café, Müller, ñ.\r"}},
        {{L"Outside the plane: 𝔄𝔅 𝒳 \U0001F600 words \U0001F4DA and 𠀀𠀁.\r"}},
        {{L"Spaces:  two,   three, no\u00A0break\u00A0at\u00A0all, thin\u2009space, em\u2003space, "
          L"zero\u200Bwidth, joined\u2060word, figure\u2007space.\r"}},
        {{L"Ligatures: office affinity ffl fi fl ffi waffle shuffle.\r"}},
        {{L"A URL: https://doi.org/10.1000/182?with=a&long=query#and-fragment-"
          L"that-goes-on-and-on-without-any-space-at-all-for-a-line.\r"}},
        {{L"\r"}},
        {{L"    \r"}},
        {{L"x\r"}},
        {{L"Bold "},
         {L"Ítálíc àççéñts", Face::Italic | Face::Bold},
         {L" and "},
         {L"sized", Face::Plain, 18},
         {L" and "},
         {L"small", Face::Plain, 7},
         {L".\r"}},
    };
    // The narrowest widths are less than many of the words need. WordLayout declines an overlong
    // word, which is one reason why the last argument allows it to.
    for (const auto& runs : cases)
        for (const double width : {624.0, 211.3, 97.0, 41.0}) {
            // The messages of the helper give only the line and width, so the trace adds the text
            // that failed.
            SCOPED_TRACE(QString::fromWCharArray(runs[0].text).toStdString());
            expectLaidOutAsByQt({.leftIndent = 360, .firstLineIndent = -360}, runs, width, false);
        }
}

// Threads that lay documents out at once, as the printing's do, share the words kept: each finds what the
// others kept, or shapes it itself, and lays its document out as one thread alone does.
TEST_F(WordLayoutTest, ThreadsLayOutAtOnceAsOneAlone)
{
    // Each thread steps through the same ten words by its own stride, and the document's number
    // shifts the start. Thread 0 begins its first document with words 0, 3, 6, 9 and 2: "orbit
    // café 2019. α-β Müller". Every seventh word is italic, so the threads keep asking for the
    // same words in the same two faces.
    const auto runsOf = [](int thread, int document) {
        static const wchar_t* const kWords[] = {L"orbit ",  L"comet ", L"Müller ", L"café ",     L"journal ",
                                                L"Press, ", L"2019. ", L"(eds.) ", L"“quoted” ", L"α-β "};
        std::vector<Styled> runs;
        for (int word = 0; word < 120; ++word)
            runs.push_back({kWords[(word * (thread + 3) + document) % std::size(kWords)],
                            static_cast<std::uint16_t>(word % 7 == 0 ? Face::Italic : Face::Plain)});
        runs.push_back({L"end.\r"});
        return runs;
    };
    // Makes the document on the thread that lays it out and turns the result into one string of
    // tops and contents, so that two runs can be compared at once. The widths are 200, 237, 274
    // and 311, and the document and the call must be given the same one.
    const auto layOut = [&](WordLayout& words, int thread, int document) {
        const auto made = documentOf({.leftIndent = 720, .firstLineIndent = -720}, runsOf(thread, document),
                                     200 + 37 * thread);
        std::vector<WordLayout::Line> lines;
        PdfPages::Drawing drawing;
        const bool laid = words.layOut(*made, 200 + 37 * thread, true, lines, drawing).has_value();
        std::string all = laid ? "" : "declined";
        for (const WordLayout::Line& line : lines)
            all += std::to_string(line.top) + line.content;
        return all;
    };
    constexpr int kThreads = 4, kDocuments = 12;
    // Both outer vectors get their full size before any thread starts. Each thread then appends
    // only to its own inner vector, so no lock is needed.
    std::vector<std::vector<std::string>> alone(kThreads), together(kThreads);
    for (int thread = 0; thread < kThreads; ++thread) {
        // Each thread's documents get a WordLayout of their own here, so the expected results owe
        // nothing to words that another thread kept.
        WordLayout words(m_pdf);
        for (int document = 0; document < kDocuments; ++document)
            alone[thread].push_back(layOut(words, thread, document));
    }
    {
        // The threads join when this vector is destroyed at the end of the block, so the
        // comparison below sees finished results.
        std::vector<std::jthread> threads;
        // The thread's number is captured by value because the loop goes on changing it while the
        // threads run.
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([&, thread] {
                for (int document = 0; document < kDocuments; ++document)
                    together[thread].push_back(layOut(m_words, thread, document));
            });
    }
    for (int thread = 0; thread < kThreads; ++thread)
        for (int document = 0; document < kDocuments; ++document) {
            // Two declined layouts would be equal, so this rules out a match that proves nothing.
            EXPECT_NE(alone[thread][document], "declined");
            EXPECT_TRUE(together[thread][document] == alone[thread][document])
                << "thread " << thread << ", document " << document;
        }
}

TEST_F(WordLayoutTest, LeavesToTheDocumentsOwnLayoutWhatOnlyItLaysOut)
{
    // Plain words in two faces must be accepted, or the refusals below could come from something
    // that all the cases share.
    EXPECT_TRUE(laysOut({}, {{L"Words, "}, {L"in italics", Face::Italic}, {L" and bold.\r"}}));
    // One unsuitable paragraph is enough to decline the whole document. In the second case the
    // first paragraph is fine and the tab stands in the next, yet no line may be returned.
    const std::pair<PrintStream::Paragraph, std::vector<Styled>> declined[] = {
        {{}, {{L"A tab\tin it.\r"}}},
        {{}, {{L"A paragraph laid out before one that isn't.\rA tab\tin it.\r"}}},
        {{},
         {{L"A paragraph of words.\rWords before an overlong one: "},
          {L"Pneumonoultramicroscopicsilicovolcanoconiosispneumonoultramicroscopicsilicovolcanoconiosis."
           L"\r"}}},
        {{}, {{L"A line\nbroken within.\r"}}},
        {{}, {{L"x"}, {L"2", Face::Superscript}, {L" and H"}, {L"2", Face::Subscript}, {L"O\r"}}},
        {{}, {{L"Some "}, {L"underlined", Face::Underline}, {L" words.\r"}}},
        {{}, {{L"Some "}, {L"Small Caps", Face::SmallCaps}, {L".\r"}}},
        {{}, {{L"Hebrew עברית and Arabic العربية.\r"}}},
        {{}, {{L"Korean, 서울대학교 출판부.\r"}}},
        {{}, {{L"A soft\u00ADhyphen.\r"}}},
        {{},
         {{L"Pneumonoultramicroscopicsilicovolcanoconiosispneumonoultramicroscopicsilicovolcanoconiosis"
           L"pneumonoultramicroscopicsilicovolcanoconiosis.\r"}}},
        {{.alignment = Alignment::Justified}, {{L"Justified words.\r"}}},
        {{.alignment = Alignment::Centered}, {{L"Centered words.\r"}}},
    };
    for (const auto& [paragraph, runs] : declined)
        EXPECT_FALSE(laysOut(paragraph, runs)) << QString::fromWCharArray(runs[0].text).toStdString();
}

} // namespace
