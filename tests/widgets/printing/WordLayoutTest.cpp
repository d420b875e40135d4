#include "widgets/printing/WordLayout.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/streams/PrintStream.h"
#include "support/TemporaryFolder.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

using PrintStream::Alignment;
using PrintStream::LineSpacing;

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
    document->setLayoutEnabled(false);
    {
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
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    PdfPages::Drawing drawing;
    for (QTextBlock block = document.begin(); block != document.lastBlock(); block = block.next()) {
        const QTextLayout& layout = *block.layout();
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            pdf.drawLine(line, block, layout.position(), drawing);
            lines.push_back(
                {layout.position().y() + line.y(), line.height(),
                 index == 0 && (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore),
                 std::move(drawing.content)});
            drawing.content.clear();
        }
    }
    next = document.lastBlock().layout()->position().y();
    return lines;
}

class WordLayoutTest : public testing::Test {
protected:
    void expectLaidOutAsByQt(const PrintStream::Paragraph& paragraph, const std::vector<Styled>& runs,
                             double width)
    {
        const auto document = documentOf(paragraph, runs, width);
        std::vector<WordLayout::Line> lines;
        PdfPages::Drawing drawing;
        const auto next = m_words.layOut(*document, width, true, lines, drawing);
        ASSERT_TRUE(next) << "width " << width;
        double qtNext = 0;
        const auto byQt = laidOutByQt(*document, m_pdf, qtNext);
        EXPECT_EQ(*next, qtNext) << "width " << width;
        ASSERT_EQ(lines.size(), byQt.size()) << "width " << width;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            EXPECT_EQ(lines[index].top, byQt[index].top) << "line " << index << ", width " << width;
            EXPECT_EQ(lines[index].height, byQt[index].height) << "line " << index << ", width " << width;
            EXPECT_EQ(lines[index].beginsPage, byQt[index].beginsPage) << "line " << index;
            EXPECT_TRUE(lines[index].content == byQt[index].content)
                << "line " << index << ", width " << width;
        }
    }

    bool laysOut(const PrintStream::Paragraph& paragraph, const std::vector<Styled>& runs)
    {
        const auto document = documentOf(paragraph, runs, 300);
        std::vector<WordLayout::Line> lines;
        PdfPages::Drawing drawing;
        const bool laid = m_words.layOut(*document, 300, true, lines, drawing).has_value();
        EXPECT_EQ(laid, !lines.empty());
        return laid;
    }

    const TemporaryFolder m_folder;
    Orvane::CP::CFileReplacement m_file{m_folder / "pages.pdf"};
    PdfPages m_pdf{m_file, QPageLayout(QPageSize::A4, QPageLayout::Portrait, QMarginsF() + 72), 96, "Pages"};
    WordLayout m_words{m_pdf};
};

// References as a style writes them, and paragraphs of words met before: each word is shaped once, and where
// it comes again its glyphs are drawn where the document's own layout draws them, on the same lines.
TEST_F(WordLayoutTest, PlacesEachGlyphAndLineAsTheDocumentsOwnLayoutDoes)
{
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
    for (const auto& [paragraph, widths] : cases)
        for (const double width : widths)
            expectLaidOutAsByQt(paragraph, reference, width);
}

TEST_F(WordLayoutTest, LeavesToTheDocumentsOwnLayoutWhatOnlyItLaysOut)
{
    EXPECT_TRUE(laysOut({}, {{L"Words, "}, {L"in italics", Face::Italic}, {L" and bold.\r"}}));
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
